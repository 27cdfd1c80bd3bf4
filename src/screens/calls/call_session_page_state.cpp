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
    session->dispose();
    session->deleteLater();
}

CallSessionPageState::CallSessionPageState(QObject *parent)
    : ActiveCallState(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { keepMicrophoneAcross(controller(), state); });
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
    m_finishing = true;
    emit finishingChanged();
    QPointer<ControllerParts> app = controller();
    try {
        if (app)
            co_await app->calls()->endActiveVoiceCall();
    } catch (...) {
        debugLog(u"Call disconnect skipped: "_s + failureLogText(std::current_exception()));
    }
    if (self)
        emit self->closeRequested();
}

} // namespace velkari
