#pragma once
// VelkariController: the one observable object holding the state several
// screens share (signed-in user, dashboard, busy/error, open conversation,
// active call) and running the session flows.
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <optional>

#include "api/api_client.h"
#include "controller/composer_drafts.h"
#include "controller/notification_service.h"
#include "controller/user_preferences.h"
#include "realtime/realtime_service.h"
#include "voice/voice_call_service.h"

namespace velkari {

class VelkariController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application entry")
    // Each property has its own signal, emitted in the coalesced turn only when
    // its value really changed; `changed` still fires once per turn for
    // listeners that want any change.
    Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged) // AppUser or null
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool canUseAdmin READ canUseAdmin NOTIFY canUseAdminChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged) // "" when none
    Q_PROPERTY(velkari::ChatDashboard dashboard READ dashboard NOTIFY dashboardChanged)
    Q_PROPERTY(QVariant currentUserId READ currentUserIdValue NOTIFY userChanged) // integer, or null when signed out
    Q_PROPERTY(velkari::VelkariApi *api READ api CONSTANT)
    Q_PROPERTY(velkari::RealtimeService *realtime READ realtime CONSTANT)
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY activeCallChanged)
    Q_PROPERTY(velkari::VoiceCallSession *activeCall READ activeCall NOTIFY activeCallChanged)
    Q_PROPERTY(QVariant activeCallTitle READ activeCallTitleValue NOTIFY activeCallTitleChanged) // text or null
    Q_PROPERTY(QVariant activeCallRoomId READ activeCallRoomIdValue NOTIFY activeCallRoomIdChanged) // integer or null
    Q_PROPERTY(velkari::UserPreferences *preferences READ preferences CONSTANT)

public:
    VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                      QObject *parent = nullptr);

    VelkariApi *api() const;
    RealtimeService *realtime() const;
    // The user's choices on the "Ayarlar" section; in memory until the app gives it a store.
    UserPreferences *preferences() const { return m_preferences; }
    // The composers' unsent text and files per conversation; emptied when the session ends.
    ComposerDrafts *drafts() const { return m_drafts; }
    std::optional<AppUser> user() const;
    bool signedIn() const; // user set and api->hasSession()
    bool canUseAdmin() const;
    bool loading() const;
    bool busy() const;
    std::optional<QString> error() const;
    ChatDashboard dashboard() const;

    QCoro::Task<void> bootstrap();
    // Throws the failure (ApiException or other) after putting its text into `error`.
    // Returns at once, doing nothing, when another busy action runs.
    QCoro::Task<void> login(QString email, QString password, QString securityCode,
                            std::optional<QString> botToken = std::nullopt);
    QCoro::Task<void> logout();
    // Never throws. While a load runs, a further request makes exactly one more
    // load follow it, and returns at once.
    QCoro::Task<void> refreshDashboard(bool silent = false);
    QCoro::Task<void> refreshMe(); // never throws
    void setActiveDirect(std::optional<QString> code);
    void setActiveGroup(std::optional<qint64> groupId);
    QCoro::Task<void> reconnectRealtimeChannels(); // never throws

    // Generic text for failures that are not ApiException.
    static QString genericErrorText(); // "Bir sorun oluştu. Lütfen tekrar dene."

    // Runs one user action at a time: none (and the action does not run) while
    // another action runs (a dashboard load does not count); `busy` is set meanwhile, and a failure's text goes into
    // `error` before the failure is raised again.
    template <typename T> QCoro::Task<std::optional<T>> runBusy(std::function<QCoro::Task<T>()> action);
    // The same for an action without a value: false when it did not run.
    QCoro::Task<bool> runBusy(std::function<QCoro::Task<void>()> action);

    // The open conversation, as the chat pages reported it.
    std::optional<QString> activeDirectCode() const { return _activeDirectCode; }
    std::optional<qint64> activeGroupId() const { return _activeGroupId; }

    // ---- the active call (call_coordination.cpp) ----
    bool hasActiveCall() const;
    // A call is being prepared, or the active session still runs: an incoming call is refused.
    bool hasLiveVoiceCall() const;
    // The starts fail with ApiException; false when the call was ended during its preparation.
    QCoro::Task<bool> startDirectVoiceCall(AppUser user);
    QCoro::Task<bool> answerIncomingVoiceCall(DirectCallSignal signal);
    QCoro::Task<bool> joinVoiceRoom(VoiceRoom room);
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
    QCoro::Task<void> endActiveVoiceCall(); // never throws

    // QML readers: null where the C++ reader gives none.
    QVariant userValue() const;
    QVariant currentUserIdValue() const;
    QString errorText() const;
    QVariant activeCallTitleValue() const;
    QVariant activeCallRoomIdValue() const;

signals:
    void changed();
    void userChanged();
    void signedInChanged();
    void canUseAdminChanged();
    void loadingChanged();
    void busyChanged();
    void errorChanged();
    void dashboardChanged();
    void activeCallChanged();
    void activeCallTitleChanged();
    void activeCallRoomIdChanged();
    // The stored participant list of this room changed (see participantsForVoiceRoom).
    void voiceRoomParticipantsChanged(qint64 roomId);
    // Re-emits the real-time service's message changes for open chat pages.
    void realtimeChanges(const velkari::RealtimeMessageChange &change);
    // A click on a system notification asks the views to open this chat: an
    // AppUser (from the dashboard, else its code and name) or a ChatGroup.
    void directChatRequested(const QVariant &user);
    void groupChatRequested(const QVariant &group);

private:
    // Emits `changed` once in the next event-loop turn, however many changes
    // this turn makes.
    void _notifySafely();
    // Emits the signal of every property whose value differs from what was last published.
    void _publish();
    bool _beginBusy();
    void _updateBusy(); // busy = a runBusy action or a visible dashboard load runs
    void _endBusy(std::exception_ptr failure);
    // The server refused the session: forget it here and at the API client.
    void _dropRefusedSession();

    QCoro::Task<void> _loginSteps(QString email, QString password, QString securityCode,
                                  std::optional<QString> botToken);
    QCoro::Task<void> _logoutSteps();
    QCoro::Task<void> _syncRestoredSession(); // never throws
    QCoro::Task<void> _registerNotificationDevice(); // never throws

    void _handleRealtime(const velkari::RealtimeMessageChange &change);
    bool _isUserFacingNotification(const RealtimeMessageChange &change) const;
    void _openNotifiedConversation(const DesktopNotice &notice);
    bool _rememberNotification(const QString &key);
    void _handleVoiceRoomEvent(const velkari::GroupVoiceRoomEvent &event);
    void _activateVoiceCall(VoiceCallSession *session, QString title, std::optional<qint64> roomId);
    QCoro::Task<void> _clearActiveVoiceCall(bool sendSignal); // never throws
    void _handleVoiceCallChanged();
    QCoro::Task<bool> _finishVoiceStart(QPointer<VoiceCallSession> session, QCoro::Task<void> start,
                                        std::optional<QString> rejectCode);
    QCoro::Task<void> _closeLostSession(); // never throws

    VelkariApi *m_api;
    NotificationService *_notifications;
    RealtimeService *m_realtime;
    UserPreferences *m_preferences;
    ComposerDrafts *m_drafts;

    std::optional<AppUser> m_user;
    ChatDashboard m_dashboard = ChatDashboard::empty();
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> _activeDirectCode;
    std::optional<qint64> _activeGroupId;
    bool _refreshingDashboard = false;
    bool _dashboardReloadWanted = false; // asked for while a load ran
    bool _dashboardReloadVisible = false;
    bool _busyActionRunning = false;
    bool _visibleDashboardLoad = false;
    bool _notifyScheduled = false;
    bool _startingVoiceCall = false;
    bool _hubLostWhileSignedIn = false; // the hub dropped; reload the dashboard when it is back

    QPointer<VoiceCallSession> m_activeCall;
    std::optional<QString> m_activeCallTitle;
    std::optional<qint64> m_activeCallRoomId;
    QHash<qint64, QList<VoiceRoomParticipant>> m_voiceRoomParticipants;
    webrtc::AudioConfig m_voiceAudio;
    VoiceCallSession *_newVoiceSession();
    QPointer<VoiceCallSession> _startingSession; // the session `_startingVoiceCall` is for
    QList<GroupVoiceRoomEvent> _heldRoomEvents; // for the room the user is in, until the call is cleared
    bool _realtimeReconnectWanted = false; // asked for while a call ran

    // The values as the narrow signals last announced them.
    struct Published {
        std::optional<AppUser> user;
        bool signedIn = false;
        bool canUseAdmin = false;
        bool loading = true;
        bool busy = false;
        std::optional<QString> error;
        ChatDashboard dashboard;
        QPointer<VoiceCallSession> activeCall;
        std::optional<QString> activeCallTitle;
        std::optional<qint64> activeCallRoomId;
        QHash<qint64, QList<VoiceRoomParticipant>> voiceRoomParticipants;
    };
    Published _published;

    QSet<QString> _seenNotificationKeys;
    QStringList _seenNotificationOrder; // oldest first, at most 80
};

template <typename T> QCoro::Task<std::optional<T>> VelkariController::runBusy(std::function<QCoro::Task<T>()> action)
{
    if (!_beginBusy())
        co_return std::nullopt;
    QPointer<VelkariController> self(this);
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        T result = co_await action();
        value.emplace(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->_endBusy(failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return value;
}

} // namespace velkari
