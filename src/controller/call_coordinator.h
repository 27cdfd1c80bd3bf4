#pragma once
// CallCoordinator: the one active call (starting, answering, joining,
// following the session, ending it), the last known participants of every
// voice room, and what happens to an incoming call. At most one session is
// registered at a time, and the coordinator listens to that one only. A call
// that stops running (ended or refused by the other side, unanswered, failed)
// is over: it is cleared at once, and `callEnded` says how.
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <optional>

#include "models/app_user.h"
#include "models/chat_group.h"
#include "realtime/realtime_records.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_config.h"

namespace velkari {

class ChangeTurn;
class RealtimeService;
class SessionState;
class UserPreferences;

// What the incoming-call listener does with one direct call signal.
enum class IncomingCallStep {
    ignore, // not about an incoming call
    ask, // show the dialog and ring
    reject, // refuse this call at once, leave any dialog as it is
    closeDialog, // the caller the dialog asks about hung up: close it, refuse nothing
};

class CallCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY activeCallChanged)
    Q_PROPERTY(velkari::VoiceCallSession *activeCall READ activeCall NOTIFY activeCallChanged)
    Q_PROPERTY(QVariant activeCallTitle READ activeCallTitleValue NOTIFY activeCallTitleChanged) // text or null
    Q_PROPERTY(QVariant activeCallRoomId READ activeCallRoomIdValue NOTIFY activeCallRoomIdChanged) // integer or null

public:
    CallCoordinator(RealtimeService *realtime, UserPreferences *preferences, SessionState *session, ChangeTurn *turn,
                    QObject *parent = nullptr);

    bool hasActiveCall() const { return !m_activeCall.isNull(); }
    // A call is being prepared, or the active session still runs: an incoming call is refused.
    bool hasLiveVoiceCall() const;
    // The starts fail with ApiException; false when the call was ended during its preparation.
    QCoro::Task<bool> startDirectVoiceCall(AppUser user);
    QCoro::Task<bool> answerIncomingVoiceCall(DirectCallSignal signal);
    QCoro::Task<bool> joinVoiceRoom(VoiceRoom room);
    QCoro::Task<void> endActiveVoiceCall(); // never throws

    // How long an outgoing call rings before it ends with "Cevap yok" (60 s).
    void setNoAnswerTimeout(std::chrono::milliseconds timeout);

    // The microphone and playback of every call session made from now on; the
    // user's device and voice processing choices are added to it.
    void setVoiceAudio(const webrtc::AudioConfig &audio) { m_voiceAudio = audio; }
    webrtc::AudioConfig voiceAudio() const;
    VoiceCallSession *activeCall() const { return m_activeCall.data(); }
    std::optional<QString> activeCallTitle() const { return m_activeCallTitle; }
    std::optional<qint64> activeCallRoomId() const { return m_activeCallRoomId; }

    // Last known participants per voice room, fed by the hub's room events.
    QHash<qint64, QList<VoiceRoomParticipant>> voiceRoomParticipants() const { return m_voiceRoomParticipants; }
    // A copy of the stored list for the room; empty when none is known.
    QList<VoiceRoomParticipant> participantsForVoiceRoom(qint64 roomId) const;
    void forgetVoiceRooms() { m_voiceRoomParticipants.clear(); }
    void handleVoiceRoomEvent(const velkari::GroupVoiceRoomEvent &event);

    // The incoming-call decision, from the signal, the caller the dialog asks
    // about (if it asks), whether the dialog or its answering is in progress,
    // and whether a call is being prepared or runs.
    static IncomingCallStep incomingCallStep(const DirectCallSignal &signal, const std::optional<QString> &askedCode,
                                             bool dialogOpen, bool callLive);
    IncomingCallStep incomingCallStep(const DirectCallSignal &signal, const std::optional<QString> &askedCode,
                                      bool dialogOpen) const;
    // Refuses a call without anyone waiting: the caller must stop ringing even when we fail.
    void rejectDetached(const QString &code);
    // The user's answer to the dialog. A refusal tells the caller; an
    // acceptance answers the call, unless another call started meanwhile:
    // that refuses it and fails with "Önce aktif aramayı kapatmalısın.".
    // True when the answered call is up.
    QCoro::Task<bool> settleIncomingCall(DirectCallSignal signal, bool accepted);

    // QML readers: null where the C++ reader gives none.
    QVariant activeCallTitleValue() const;
    QVariant activeCallRoomIdValue() const;

signals:
    void activeCallChanged();
    void activeCallTitleChanged();
    void activeCallRoomIdChanged();
    // The stored participant list of this room changed (see participantsForVoiceRoom).
    void voiceRoomParticipantsChanged(qint64 roomId);
    // A call ended without the user ending it; `message` tells the user how
    // ("Arama reddedildi", "Cevap yok", "Arama sonlandı", or the failure).
    void callEnded(const QString &message, bool isError);

private:
    VoiceCallSession *newVoiceSession();
    void activateVoiceCall(VoiceCallSession *session, QString title, std::optional<qint64> roomId);
    QCoro::Task<void> clearActiveVoiceCall(bool sendSignal); // never throws
    void handleVoiceCallChanged();
    QCoro::Task<bool> finishVoiceStart(QPointer<VoiceCallSession> session, QCoro::Task<void> start,
                                       std::optional<QString> answeredCode);
    // The active call stopped running by itself and is not being started.
    bool activeCallIsOver() const;
    // Clears such a call without a hub signal and says how it ended.
    QCoro::Task<void> settleEndedCall();
    void endUnansweredCall();
    void handleDirectSignal(const DirectCallSignal &signal);
    void endDetached(const QString &code);
    void compare();
    void announce();

    QPointer<RealtimeService> m_realtime;
    UserPreferences *m_preferences;
    SessionState *m_session;
    ChangeTurn *m_turn;

    bool m_startingVoiceCall = false;
    QPointer<VoiceCallSession> m_startingSession; // the session `m_startingVoiceCall` is for
    QPointer<VoiceCallSession> m_activeCall;
    std::optional<QString> m_activeCallTitle;
    std::optional<qint64> m_activeCallRoomId;
    QHash<qint64, QList<VoiceRoomParticipant>> m_voiceRoomParticipants;
    QList<GroupVoiceRoomEvent> m_heldRoomEvents; // for the room the user is in, until the call is cleared
    webrtc::AudioConfig m_voiceAudio;

    // The outgoing call that rings at the other side, until the answer comes.
    struct Ringing {
        QPointer<VoiceCallSession> session;
        QString code;
        QString label; // the callee's name, for the title once answered
    };
    std::optional<Ringing> m_ringing;
    QTimer *m_noAnswer;

    // The values as the signals last announced them, and before that.
    struct Published {
        QPointer<VoiceCallSession> activeCall;
        std::optional<QString> activeCallTitle;
        std::optional<qint64> activeCallRoomId;
        QHash<qint64, QList<VoiceRoomParticipant>> voiceRoomParticipants;
    };
    Published m_published;
    Published m_before;
};

} // namespace velkari
