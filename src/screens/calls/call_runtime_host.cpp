/*
 * Looks after the parts of a running call that do not depend on its page: the push-to-talk key,
 * the ringback sound and the microphone across application state changes. setController()
 * subscribes to the active call and the key preference, then applies both at once. Key state flows
 * from PushToTalkKeys into the session through setTalking(), and the session's changed signal
 * leads to updateRingback(), which starts or stops the sound.
 */
#include "call_runtime_host.h"

#include "controller/call_coordinator.h"
#include "controller/screen_services.h"
#include "models/ignore_future.h"
#include "push_to_talk_keys.h"
#include "voice/voice_call_service.h"
#include "webrtc/call_sound.h"

#include <QGuiApplication>

namespace velkari {

void keepMicrophoneAcross(ControllerParts *controller, Qt::ApplicationState state)
{
    // Active, inactive and suspended go on to ensureMicrophoneActive(); a hidden application is
    // left alone.
    if (state != Qt::ApplicationActive && state != Qt::ApplicationInactive && state != Qt::ApplicationSuspended)
        return;
    VoiceCallSession *call = controller ? controller->calls()->activeCall() : nullptr;
    if (call)
        ignoreFuture(call->ensureMicrophoneActive(), QStringLiteral("Microphone resume skipped"));
}

CallRuntimeHost::CallRuntimeHost(QObject *parent)
    : QObject(parent)
    , m_keys(new PushToTalkKeys(this))
{
    connect(m_keys, &PushToTalkKeys::heldChanged, this, [this](bool held) {
        if (m_session)
            m_session->setTalking(held);
        emit talkKeyHeldChanged();
    });
    // Without a QGuiApplication, as in a process with just a core application, the cast gives null
    // and state changes are not followed.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &CallRuntimeHost::applicationStateChanged);
}

CallRuntimeHost::~CallRuntimeHost() = default;

void CallRuntimeHost::setController(ControllerParts *controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_activeConnection);
    disconnect(m_keyConnection);
    m_controller = controller;
    if (controller) {
        m_activeConnection = connect(controller->calls(), &CallCoordinator::activeCallChanged, this,
                                     &CallRuntimeHost::followActiveCall);
        m_keyConnection = connect(controller->services()->preferences(), &UserPreferences::pushToTalkKeyChanged, this,
                                  &CallRuntimeHost::followTalkKey);
    }
    emit controllerChanged();
    // The key comes first: followActiveCall() passes held() to the session, and that should
    // already refer to this controller's key.
    followTalkKey();
    followActiveCall();
}

QWindow *CallRuntimeHost::window() const
{
    return m_keys->window();
}

void CallRuntimeHost::setWindow(QWindow *window)
{
    if (window == m_keys->window())
        return;
    m_keys->setWindow(window);
    emit windowChanged();
}

bool CallRuntimeHost::talkKeyHeld() const
{
    return m_keys->held();
}

void CallRuntimeHost::followTalkKey()
{
    m_keys->setKey(m_controller ? m_controller->services()->preferences()->pushToTalkKey() : 0);
}

bool CallRuntimeHost::ringback() const
{
    return m_ringback && m_ringback->playing();
}

void CallRuntimeHost::applicationStateChanged(Qt::ApplicationState state)
{
    keepMicrophoneAcross(m_controller, state);
}

void CallRuntimeHost::followActiveCall()
{
    disconnect(m_sessionConnection);
    m_session = m_controller ? m_controller->calls()->activeCall() : nullptr;
    if (m_session) {
        m_sessionConnection = connect(m_session, &VoiceCallSession::changed, this, &CallRuntimeHost::updateRingback);
        // A key already down when the call appears produces no new heldChanged, so its state is
        // handed over here.
        m_session->setTalking(m_keys->held());
    }
    updateRingback();
}

void CallRuntimeHost::updateRingback()
{
    // The call rings at the other side exactly while it shows "Arama
    // gönderildi": an answer, a rejection, an end or a failure stop it at once.
    const bool ringing = m_session && m_controller && m_controller->calls()->activeCall() == m_session
        && m_session->active() && m_session->status() == QStringLiteral("Arama gönderildi");
    const bool before = ringback();
    if (ringing) {
        // A new ringback takes the speaker chosen now.
        if (!ringback())
            m_ringback = std::make_unique<webrtc::CallSound>(m_controller->calls()->voiceAudio());
        // Reached on each update while the call rings; the existing sound is reused as long as it
        // plays.
        m_ringback->play(webrtc::CallSound::Kind::Ringback);
    } else if (m_ringback) {
        m_ringback->stop();
    }
    // Comparing with the state before makes ringbackChanged follow real changes: repeated updates
    // during one ringback go from true to true and emit nothing.
    if (before != ringback())
        emit ringbackChanged();
}

} // namespace velkari
