/*
 * Keeps one call on the page and asks to close once that call is over. Each session change runs
 * followShownCall, which remembers the first real call and compares later sessions with it.
 * finishFlow ends the call through the coordinator. Both ways meet in requestClose, whose flag
 * lets the closing signals out a single time.
 */
#include "call_session_page_state.h"

#include "call_runtime_host.h"

#include "controller/call_coordinator.h"
#include "controller/screen_services.h"
#include "models/failure_text.h"
#include "models/debug_log.h"
#include "voice/voice_call_service.h"

#include <QGuiApplication>

namespace velkari {

using namespace Qt::StringLiterals;

void CallSessionPageState::DisposeLater::operator()(VoiceCallSession *session) const
{
    // Disposed at once, but freed only back in the event loop, so callers still on the stack can
    // finish with the object.
    session->dispose();
    session->deleteLater();
}

CallSessionPageState::CallSessionPageState(QObject *parent)
    : ActiveCallState(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { keepMicrophoneAcross(controller(), state); });
    connect(this, &ActiveCallState::sessionChanged, this, &CallSessionPageState::followShownCall);
}

CallSessionPageState::~CallSessionPageState() = default;

void CallSessionPageState::controllerSet()
{
    // Idle and never started: it only gives the page something to show.
    ControllerParts *app = controller();
    m_fallback.reset(app ? new VoiceCallSession(app->services()->realtime(), app->calls()->voiceAudio()) : nullptr);
}

QCoro::Task<void> CallSessionPageState::finishFlow()
{
    if (m_finishing)
        co_return;
    QPointer<CallSessionPageState> self(this);
    // Not set back when the flow ends: a later finish() returns at the check above, also after a
    // failed disconnect.
    m_finishing = true;
    emit finishingChanged();
    QPointer<ControllerParts> app = controller();
    try {
        if (app)
            co_await app->calls()->endActiveVoiceCall();
    } catch (...) {
        debugLog(u"Call disconnect skipped: "_s + failureLogText(std::current_exception()));
    }
    // The page may have been destroyed during the wait, so members are reached only through the
    // weak pointer.
    if (self)
        self->requestClose();
}

void CallSessionPageState::followShownCall()
{
    VoiceCallSession *call = hasCall() ? session() : nullptr;
    // The call it showed is gone (ended here, by the bar, by the other side,
    // failed): the page has nothing left to show.
    if (m_showedCall && call != m_shownCall.data()) {
        requestClose();
        return;
    }
    if (call && !m_showedCall) {
        m_showedCall = true;
        m_shownCall = call;
    }
}

void CallSessionPageState::requestClose()
{
    if (m_ended)
        return;
    m_ended = true;
    emit endedChanged();
    emit closeRequested();
}

} // namespace velkari
