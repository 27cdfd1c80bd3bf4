#pragma once
// SessionState: who is signed in, the start-up, sign-in and sign-out flows,
// the one busy action at a time and the error text the screens show, and the
// rebuilding of the hub connection. What these flows need of the dashboard
// and the call comes through `Hooks`, set by the controller that owns all parts.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

#include "api/api_client.h"
#include "realtime/realtime_service.h"

namespace velkari {

class ChangeTurn;
class NotificationService;

class SessionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged) // AppUser or null
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool canUseAdmin READ canUseAdmin NOTIFY canUseAdminChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged) // "" when none
    Q_PROPERTY(QVariant currentUserId READ currentUserIdValue NOTIFY userChanged) // integer, or null when signed out

public:
    // What the flows ask of the other parts.
    struct Hooks {
        std::function<QCoro::Task<void>(bool silent)> loadDashboard;
        std::function<void()> clearDashboard;
        std::function<QCoro::Task<void>()> endCall;
        std::function<bool()> callRunning; // a call is being prepared or runs
        std::function<void()> signedOut; // forget the dashboard, the open conversation, the room lists
        std::function<void()> listenToHub; // once the stored session is loaded
        // A restored session's stored dashboard, shown before the home shell is (none: nothing stored).
        std::function<QCoro::Task<void>()> restoreStored;
    };

    SessionState(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime, ChangeTurn *turn,
                 QObject *parent = nullptr);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    std::optional<AppUser> user() const { return m_user; }
    bool signedIn() const; // user set and api->hasSession()
    bool canUseAdmin() const;
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    QCoro::Task<void> bootstrap();
    // Throws the failure (ApiException or other) after putting its text into `error`.
    // Returns at once, doing nothing, when another busy action runs.
    QCoro::Task<void> login(QString email, QString password, QString securityCode,
                            std::optional<QString> botToken = std::nullopt);
    QCoro::Task<void> logout();
    QCoro::Task<void> refreshMe(); // never throws
    // Never throws; while a call runs it waits for the call's end.
    QCoro::Task<void> reconnectRealtimeChannels();
    // The call stopped running: a reconnect asked for meanwhile goes now.
    void resumeDeferredReconnect();

    // Runs one user action at a time: none (and the action does not run) while
    // another action runs (a dashboard load does not count); `busy` is set meanwhile, and a failure's text goes into
    // `error` before the failure is raised again.
    template <typename T> QCoro::Task<std::optional<T>> runBusy(std::function<QCoro::Task<T>()> action);
    // The same for an action without a value: false when it did not run.
    QCoro::Task<bool> runBusy(std::function<QCoro::Task<void>()> action);

    // For the dashboard store: its visible loads show as `busy`, its failures as `error`.
    void setVisibleDashboardLoad(bool on);
    void clearError() { m_error.reset(); }
    void setFailure(std::exception_ptr failure);
    // The server refused the session: forget it here and at the API client.
    void dropRefusedSession();
    // The session current at `generation` (VelkariApi::sessionGeneration) has
    // ended since: an answer asked for under it is dropped.
    bool sessionEnded(quint64 generation) const;
    // The session of that generation ended by the user's own sign-out.
    bool signedOutByUser(quint64 generation) const;

    // QML readers: null where the C++ reader gives none.
    QVariant userValue() const;
    QVariant currentUserIdValue() const;
    QString errorText() const { return m_error.value_or(QString()); }

signals:
    void userChanged();
    void signedInChanged();
    void canUseAdminChanged();
    void loadingChanged();
    void busyChanged();
    void errorChanged();

private:
    bool beginBusy();
    void updateBusy(); // busy = a runBusy action or a visible dashboard load runs
    void endBusy(std::exception_ptr failure);
    void compare();
    void announce();

    QCoro::Task<void> loginSteps(QString email, QString password, QString securityCode,
                                 std::optional<QString> botToken);
    QCoro::Task<void> logoutSteps();
    QCoro::Task<void> syncRestoredSession(); // never throws
    QCoro::Task<void> registerNotificationDevice(); // never throws

    VelkariApi *m_api;
    NotificationService *m_notifications;
    RealtimeService *m_realtime;
    ChangeTurn *m_turn;
    Hooks m_hooks;

    std::optional<AppUser> m_user;
    std::optional<quint64> m_signedOutGeneration; // the session the user last signed out of
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_busyActionRunning = false;
    bool m_visibleDashboardLoad = false;
    bool m_realtimeReconnectWanted = false; // asked for while a call ran

    // The values as the signals last announced them, and before that.
    struct Published {
        std::optional<AppUser> user;
        bool signedIn = false;
        bool canUseAdmin = false;
        bool loading = true;
        bool busy = false;
        std::optional<QString> error;
    };
    Published m_published;
    Published m_before;
};

template <typename T> QCoro::Task<std::optional<T>> SessionState::runBusy(std::function<QCoro::Task<T>()> action)
{
    if (!beginBusy())
        co_return std::nullopt;
    QPointer<SessionState> self(this);
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        T result = co_await action();
        value.emplace(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->endBusy(failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return value;
}

} // namespace velkari
