#pragma once
// The incoming-call listener: one "Gelen arama" dialog at a time; every call
// that arrives meanwhile, or while a call runs, is rejected at once. The view
// shows the dialog while `asking` holds and answers with accept()/reject().
// A "CallEnded" from the caller closes the dialog as cancelled. How a call
// ended by itself (refused, unanswered, hung up, failed) is said in a snack.
#include "controller/controller_parts.h"
#include "prompts.h"
#include "screen_state.h"
#include "realtime/realtime_records.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace velkari {

namespace webrtc {
class CallSound;
}
class PromptReply;
class ControllerParts;

class CallListenerState : public velkari::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The dialog, or the answering that follows it, is in progress.
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
    // The dialog is shown and waits for the user.
    Q_PROPERTY(bool asking READ asking NOTIFY incomingChanged)
    // The caller's name, else code.
    Q_PROPERTY(QString callerName READ callerName NOTIFY incomingChanged)
    // The ring sound plays (while the dialog asks).
    Q_PROPERTY(bool ringing READ ringing NOTIFY incomingChanged)

public:
    explicit CallListenerState(QObject *parent = nullptr);
    ~CallListenerState() override;

    bool dialogOpen() const { return m_dialogOpen; }
    bool asking() const { return m_incoming.has_value(); }
    QString callerName() const;
    bool ringing() const;

    Q_INVOKABLE void accept(); // "Aç"
    Q_INVOKABLE void reject(); // "Reddet"

    // Handles one direct signal from the hub (also what the subscription runs).
    QCoro::Task<void> handleSignal(DirectCallSignal signal);

signals:
    void dialogOpenChanged();
    void incomingChanged();
    // The call answered here is up: the view opens the call page.
    void callPageWanted();

private:
    void controllerSet(ControllerParts *previous) override;
    void setDialogOpen(bool open);
    void setIncoming(std::optional<DirectCallSignal> incoming);
    void answerDialog(std::optional<bool> decision);

    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_endSubscription;
    bool m_dialogOpen = false;
    std::optional<DirectCallSignal> m_incoming; // the call the dialog asks about
    QPointer<PromptReply> m_reply; // the dialog's pending answer
    bool m_cancelled = false; // the caller hung up while the dialog asked
    std::unique_ptr<webrtc::CallSound> m_ring;
};

} // namespace velkari
