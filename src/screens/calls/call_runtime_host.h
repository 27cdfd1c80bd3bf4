#pragma once
// One per window, at its root: keeps the active call right under every page.
// Remote audio plays from the engine without a view, so what is left here is
// the microphone across application state changes (the window becoming
// active, inactive or suspended) and the ringback while an outgoing call rings.
#include "controller/app_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velkari {

namespace webrtc {
class CallSound;
}
class VelkariController;
class VoiceCallSession;

class CallRuntimeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkari::VelkariController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool ringback READ ringback NOTIFY ringbackChanged)

public:
    explicit CallRuntimeHost(QObject *parent = nullptr);
    ~CallRuntimeHost() override;

    VelkariController *controller() const { return m_controller; }
    void setController(VelkariController *controller);
    bool ringback() const;

    // Puts the active call's microphone back into the state `muted` describes.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void controllerChanged();
    void ringbackChanged();

private:
    void followActiveCall();
    void updateRingback();

    QPointer<VelkariController> m_controller;
    QMetaObject::Connection m_activeConnection;
    QPointer<VoiceCallSession> m_session; // held weakly: the controller owns it
    QMetaObject::Connection m_sessionConnection;
    std::unique_ptr<webrtc::CallSound> m_ringback;
};

// What the host and the call page do on an application state change.
void keepMicrophoneAcross(VelkariController *controller, Qt::ApplicationState state);

} // namespace velkari
