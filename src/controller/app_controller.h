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
#include "controller/notification_service.h"
#include "realtime/realtime_service.h"

namespace velkari {

class VoiceCallSession; // comes with the voice layer

class VelkariController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application entry")
    // Every property notifies through `changed`, emitted at most once per event-loop turn.
    Q_PROPERTY(QVariant user READ userValue NOTIFY changed) // AppUser or null
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool canUseAdmin READ canUseAdmin NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed) // "" when none
    Q_PROPERTY(velkari::ChatDashboard dashboard READ dashboard NOTIFY changed)
    Q_PROPERTY(velkari::VelkariApi *api READ api CONSTANT)
    Q_PROPERTY(velkari::RealtimeService *realtime READ realtime CONSTANT)
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY changed)
    Q_PROPERTY(QVariant activeCallTitle READ activeCallTitleValue NOTIFY changed) // text or null
    Q_PROPERTY(QVariant activeCallRoomId READ activeCallRoomIdValue NOTIFY changed) // integer or null

public:
    VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                      QObject *parent = nullptr);

    VelkariApi *api() const;
    RealtimeService *realtime() const;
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
    QCoro::Task<void> refreshDashboard(bool silent = false); // never throws
    QCoro::Task<void> refreshMe(); // never throws
    void setActiveDirect(std::optional<QString> code);
    void setActiveGroup(std::optional<qint64> groupId);
    QCoro::Task<void> reconnectRealtimeChannels(); // never throws

    // Generic text for failures that are not ApiException.
    static QString genericErrorText(); // "Bir sorun oluştu. Lütfen tekrar dene."

    // Runs one user action at a time: none (and the action does not run) while
    // another runs; `busy` is set meanwhile, and a failure's text goes into
    // `error` before the failure is raised again.
    template <typename T> QCoro::Task<std::optional<T>> runBusy(std::function<QCoro::Task<T>()> action);
    // The same for an action without a value: false when it did not run.
    QCoro::Task<bool> runBusy(std::function<QCoro::Task<void>()> action);

    // The open conversation, as the chat pages reported it.
    std::optional<QString> activeDirectCode() const { return _activeDirectCode; }
    std::optional<qint64> activeGroupId() const { return _activeGroupId; }

    // ---- the active call (operations come with the voice layer) ----
    bool hasActiveCall() const;
    std::optional<QString> activeCallTitle() const { return m_activeCallTitle; }
    std::optional<qint64> activeCallRoomId() const { return m_activeCallRoomId; }
    // Last known participants per voice room, fed by the hub's room events.
    QHash<qint64, QList<VoiceRoomParticipant>> voiceRoomParticipants() const { return m_voiceRoomParticipants; }
    // A copy of the stored list for the room; empty when none is known.
    QList<VoiceRoomParticipant> participantsForVoiceRoom(qint64 roomId) const;
    QCoro::Task<void> endActiveVoiceCall(); // never throws

    // QML readers: null where the C++ reader gives none.
    QVariant userValue() const;
    QString errorText() const;
    QVariant activeCallTitleValue() const;
    QVariant activeCallRoomIdValue() const;

signals:
    void changed();
    // Re-emits the real-time service's message changes for open chat pages.
    void realtimeChanges(const velkari::RealtimeMessageChange &change);

private:
    // Emits `changed` once in the next event-loop turn, however many changes
    // this turn makes.
    void _notifySafely();
    bool _beginBusy();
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
    bool _rememberNotification(const QString &key);
    void _handleVoiceRoomEvent(const velkari::GroupVoiceRoomEvent &event);

    VelkariApi *m_api;
    NotificationService *_notifications;
    RealtimeService *m_realtime;

    std::optional<AppUser> m_user;
    ChatDashboard m_dashboard = ChatDashboard::empty();
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> _activeDirectCode;
    std::optional<qint64> _activeGroupId;
    bool _refreshingDashboard = false;
    bool _notifyScheduled = false;
    bool _startingVoiceCall = false;

    QPointer<VoiceCallSession> m_activeCall;
    std::optional<QString> m_activeCallTitle;
    std::optional<qint64> m_activeCallRoomId;
    QHash<qint64, QList<VoiceRoomParticipant>> m_voiceRoomParticipants;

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
