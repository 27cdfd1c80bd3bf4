/*
 * Passes the API client and the prompts on to the security challenge as they arrive, and starts
 * its first load once both the controller and the completed view are there, in whichever order
 * they come.
 */
#include "challenge_panel_state.h"

#include "controller/screen_services.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"

namespace velkari {

ChallengePanelState::ChallengePanelState(const QString &purpose, QObject *parent)
    : ScreenState(parent)
    , m_security(new SecurityPanelState(purpose, this))
{
}

void ChallengePanelState::controllerSet(ControllerParts *)
{
    // The client goes in first, because startFirstLoad() may load the challenge straight away.
    m_security->setApi(api());
    startFirstLoad();
}

void ChallengePanelState::promptsSet()
{
    m_security->setPrompts(m_prompts);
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

} // namespace velkari
