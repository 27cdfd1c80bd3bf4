/*
 * Swaps the controller and prompts of a home page state and gives its subclasses null-tolerant
 * access to the API and to snacks.
 */
#include "home_page_state.h"

#include "controller/dashboard_store.h"
#include "controller/screen_services.h"
#include "controller/session_state.h"

#include "models/debug_log.h"

namespace velkari {

// The old session and store are disconnected while m_controller still points to their owner.
// controllerSet() runs after the swap, so it sees the new controller, and before the signal.
void HomePageState::setController(ControllerParts *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller) {
        disconnect(m_controller->session(), nullptr, this, nullptr);
        disconnect(m_controller->dashboardStore(), nullptr, this, nullptr);
    }
    m_controller = controller;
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
    return m_controller ? m_controller->services()->api() : nullptr;
}

void HomePageState::snack(const QString &message, bool isError)
{
    if (m_prompts)
        m_prompts->showSnack(message, isError);
    else
        debugLog(message);
}

} // namespace velkari
