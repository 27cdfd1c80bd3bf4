#pragma once
// One per window, at its root: keeps the active call right under every page.
// Remote audio plays from the engine without a view, so what is left here is
// the microphone across application state changes (the window becoming
// active, inactive or suspended), the push-to-talk key of its window, and the
// ringback while an outgoing call rings.
#include "controller/controller_parts.h"
#include "voice/voice_call_service.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velkari {

namespace webrtc {
class CallSound;
}
class PushToTalkKeys;
class ControllerParts;
class VoiceCallSession;

class CallRuntimeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkari::ControllerParts *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool ringback READ ringback NOTIFY ringbackChanged)
    // The window whose keys push to talk.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool talkKeyHeld READ talkKeyHeld NOTIFY talkKeyHeldChanged)

public:
    explicit CallRuntimeHost(QObject *parent = nullptr);
    ~CallRuntimeHost() override;

    ControllerParts *controller() const { return m_controller; }
    void setController(ControllerParts *controller);
    bool ringback() const;
    QWindow *window() const;
    void setWindow(QWindow *window);
    bool talkKeyHeld() const;

    // Puts the active call's microphone back into the state `muted` describes.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void controllerChanged();
    void ringbackChanged();
    void windowChanged();
    void talkKeyHeldChanged();

private:
    void followActiveCall();
    void updateRingback();
    void followTalkKey();

    QPointer<ControllerParts> m_controller;
    QMetaObject::Connection m_activeConnection;
    QPointer<VoiceCallSession> m_session; // held weakly: the controller owns it
    QMetaObject::Connection m_sessionConnection;
    std::unique_ptr<webrtc::CallSound> m_ringback;
    PushToTalkKeys *m_keys;
    QMetaObject::Connection m_keyConnection;
};

// What the host and the call page do on an application state change.
void keepMicrophoneAcross(ControllerParts *controller, Qt::ApplicationState state);

} // namespace velkari
