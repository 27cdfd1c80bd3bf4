#pragma once
// The controller's active call as the screens show it (the inline bar, the
// call page, the chat pages' call buttons): title, status, error, mute, the
// volume rows, and the call operations. Follows the active session weakly:
// the moment the controller lets a session go, this lets go too.
#include "call_participant_model.h"
#include "controller/controller_parts.h"
#include "voice/voice_call_service.h"
#include "models/app_user.h"
#include "models/chat_group.h"
#include "operation.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class ControllerParts;
class VoiceCallSession;

class ActiveCallState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkari::ControllerParts *controller READ controller WRITE setController NOTIFY controllerChanged)
    // The active call's session, or null.
    Q_PROPERTY(velkari::VoiceCallSession *session READ session NOTIFY sessionChanged)
    Q_PROPERTY(bool hasCall READ hasCall NOTIFY sessionChanged)
    // The display values of the shown session, all announced by `changed`.
    Q_PROPERTY(QString title READ title NOTIFY changed) // the call's title, else "Aktif arama"
    Q_PROPERTY(bool roomCall READ roomCall NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed) // "" when none
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed) // running without an error
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed) // shows the progress bar
    Q_PROPERTY(bool muteEnabled READ muteEnabled NOTIFY changed)
    // With push to talk on in a running call: "Konuşuyor" while the key is
    // held, else how to talk; "" otherwise (and while muted).
    Q_PROPERTY(QString pushToTalkHint READ pushToTalkHint NOTIFY changed)
    Q_PROPERTY(velkari::CallParticipantModel *participants READ participants CONSTANT)

public:
    explicit ActiveCallState(QObject *parent = nullptr);

    ControllerParts *controller() const { return m_controller; }
    void setController(ControllerParts *controller);

    // What the screens show: the active call's session, else the fallback.
    VoiceCallSession *session() const;
    bool hasCall() const;
    QString title() const;
    bool roomCall() const;
    QString status() const;
    QString error() const;
    bool muted() const;
    bool live() const;
    bool preparing() const;
    bool muteEnabled() const;
    QString pushToTalkHint() const;
    CallParticipantModel *participants() const { return m_participants; }

    // The flows; failures reach the caller (the buttons show them).
    QCoro::Task<void> toggleMuteFlow();
    QCoro::Task<void> startDirectCallFlow(AppUser user);
    QCoro::Task<void> joinRoomFlow(VoiceRoom room);

    Q_INVOKABLE velkari::Operation *toggleMute() { return Operation::start(toggleMuteFlow()); }
    // Ends the call; the bar does not wait for it.
    Q_INVOKABLE void endCall();
    Q_INVOKABLE void setParticipantVolume(const QString &code, double volume);
    // For the chat pages: an AppUser (or an object with its fields) to call, a
    // VoiceRoom (or {id, name}) to join. On success `callPageWanted` follows.
    Q_INVOKABLE velkari::Operation *startDirectCall(const QVariant &user);
    Q_INVOKABLE velkari::Operation *joinRoom(const QVariant &room);

signals:
    void controllerChanged();
    void sessionChanged();
    void changed();
    // A call started here is up: the view opens the call page.
    void callPageWanted();

protected:
    // The session shown when there is no active call (the call page's idle one).
    virtual VoiceCallSession *fallbackSession() const { return nullptr; }
    virtual void controllerSet() {}
    void followActiveCall();

private:
    QPointer<ControllerParts> m_controller;
    QPointer<VoiceCallSession> m_active;
    QMetaObject::Connection m_sessionConnection;
    QList<QMetaObject::Connection> m_controllerConnections;
    CallParticipantModel *m_participants;
};

} // namespace velkari
