/*
 * Stores the controller and prompts of a home page and sends messages to the prompts, or to the
 * debug log without them.
 */
#include "home_page_state.h"

#include "models/debug_log.h"

namespace velkari {

void HomePageState::setController(VelkariController *controller)
{
    if (controller == m_controller)
        return;
    // Drops every connection from the old controller to this object, including those a derived
    // class made.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // Runs before the signal, so listeners find the derived class already switched.
    controllerSet();
    emit controllerChanged();
}

void HomePageState::setPrompts(Prompts *prompts)
{
    if (prompts == m_prompts)
        return;
    m_prompts = prompts;
    emit promptsChanged();
}

VelkariApi *HomePageState::api() const
{
    return m_controller ? m_controller->api() : nullptr;
}

void HomePageState::snack(const QString &message, bool isError)
{
    if (m_prompts)
        m_prompts->showSnack(message, isError);
    else
        debugLog(message);
}

} // namespace velkari
