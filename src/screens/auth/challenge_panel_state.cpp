#include "challenge_panel_state.h"

#include "controller/screen_services.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"

namespace velkari {

ChallengePanelState::ChallengePanelState(const QString &purpose, QObject *parent)
    : QObject(parent)
    , m_security(new SecurityPanelState(purpose, this))
{
}

void ChallengePanelState::setController(ControllerParts *controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    m_security->setApi(api());
    emit controllerChanged();
    startFirstLoad();
}

void ChallengePanelState::setPrompts(Prompts *prompts)
{
    if (prompts == m_prompts)
        return;
    m_prompts = prompts;
    m_security->setPrompts(prompts);
    emit promptsChanged();
}

void ChallengePanelState::componentComplete()
{
    m_complete = true;
    startFirstLoad();
}

void ChallengePanelState::startFirstLoad()
{
    if (!m_complete || m_firstLoadStarted || !m_controller)
        return;
    m_firstLoadStarted = true;
    // load() never throws and stops by itself when the panel goes.
    ignoreFuture(m_security->load(), QStringLiteral("Security code load skipped"));
}

VelkariApi *ChallengePanelState::api() const
{
    return m_controller ? m_controller->services()->api() : nullptr;
}

void ChallengePanelState::snack(const QString &message, bool isError)
{
    showSnackOrLog(m_prompts, message, isError);
}

} // namespace velkari
