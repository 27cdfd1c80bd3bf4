// Start-up, sign-in, sign-out, the reload of the user and the hub connection's rebuild.
#include "session_state.h"

#include "models/ignore_future.h"
#include "controller/change_turn.h"
#include "models/failure_text.h"
#include "controller/notification_service.h"
#include "models/debug_log.h"

#include <utility>

namespace velkari {

SessionState::SessionState(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                           ChangeTurn *turn, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_notifications(notifications)
    , m_realtime(realtime)
    , m_turn(turn)
{
    // `signedIn` also follows the API client's session: a refused token
    // refresh there signs the user out here.
    connect(m_api, &VelkariApi::sessionChanged, m_turn, &ChangeTurn::schedule);
    m_turn->addPart([this] { compare(); }, [this] { announce(); });
}

bool SessionState::signedIn() const
{
    return m_user.has_value() && m_api->hasSession();
}

bool SessionState::canUseAdmin() const
{
    return signedIn() && m_user->canUseAdmin();
}

QVariant SessionState::userValue() const
{
    return m_user ? QVariant::fromValue(*m_user) : QVariant();
}

QVariant SessionState::currentUserIdValue() const
{
    return m_user ? QVariant(m_user->id()) : QVariant();
}

void SessionState::compare()
{
    // Compared once per turn rather than at every assignment: one place
    // decides what changed, and a value set and restored within a turn announces nothing.
    Published now;
    now.user = m_user;
    now.signedIn = signedIn();
    now.canUseAdmin = canUseAdmin();
    now.loading = m_loading;
    now.busy = m_busy;
    now.error = m_error;
    m_before = std::exchange(m_published, now);
}

void SessionState::announce()
{
    // Each emission may run a listener that changes the state again; that
    // schedules another turn, which compares against what is published here.
    const Published before = m_before;
    const Published now = m_published;
    QPointer<SessionState> self(this);
    const auto emitIf = [&self](bool differs, auto signal) {
        if (self && differs)
            emit(self.data()->*signal)();
    };
    emitIf(before.user != now.user, &SessionState::userChanged);
    emitIf(before.signedIn != now.signedIn, &SessionState::signedInChanged);
    emitIf(before.canUseAdmin != now.canUseAdmin, &SessionState::canUseAdminChanged);
    emitIf(before.loading != now.loading, &SessionState::loadingChanged);
    emitIf(before.busy != now.busy, &SessionState::busyChanged);
    emitIf(before.error != now.error, &SessionState::errorChanged);
}

bool SessionState::beginBusy()
{
    // Guarded by its own flag: a visible dashboard load also shows `busy`,
    // and must not make "Çıkış yap" or a sign-in do nothing.
    if (m_busyActionRunning)
        return false;
    m_busyActionRunning = true;
    m_error.reset();
    updateBusy();
    return true;
}

void SessionState::endBusy(std::exception_ptr failure)
{
    if (failure)
        m_error = controllerErrorText(failure);
    m_busyActionRunning = false;
    updateBusy();
}

void SessionState::updateBusy()
{
    m_busy = m_busyActionRunning || m_visibleDashboardLoad;
    m_turn->schedule();
}

void SessionState::setVisibleDashboardLoad(bool on)
{
    m_visibleDashboardLoad = on;
    updateBusy();
}

void SessionState::setFailure(std::exception_ptr failure)
{
    m_error = controllerErrorText(failure);
}

QCoro::Task<bool> SessionState::runBusy(std::function<QCoro::Task<void>()> action)
{
    if (!beginBusy())
        co_return false;
    QPointer<SessionState> self(this);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->endBusy(failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

bool SessionState::sessionEnded(quint64 generation) const
{
    return m_api->sessionGeneration() != generation;
}

bool SessionState::signedOutByUser(quint64 generation) const
{
    return m_signedOutGeneration == generation && sessionEnded(generation);
}

void SessionState::dropRefusedSession()
{
    m_api->clearSession();
    m_user.reset();
}

QCoro::Task<void> SessionState::bootstrap()
{
    QPointer<SessionState> self(this);
    m_loading = true;
    m_turn->schedule();

    std::exception_ptr failure;
    try {
        co_await m_api->loadSession();
        if (!self)
            co_return;
        co_await m_notifications->init();
        if (!self)
            co_return;
        m_hooks.listenToHub();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = controllerErrorText(failure);
        m_loading = false;
        m_turn->schedule();
        co_return;
    }

    if (m_api->hasSession()) {
        m_user = m_api->currentUser();
        if (m_user) {
            // Show the home shell with the stored user at once, and with what
            // the local store kept; bring it up to date behind it.
            if (m_hooks.restoreStored) {
                co_await m_hooks.restoreStored();
                if (!self)
                    co_return;
            }
            m_loading = false;
            m_turn->schedule();
            ignoreFuture(m_realtime->start(), QStringLiteral("Realtime start skipped"));
            ignoreFuture(syncRestoredSession(), QStringLiteral("Session sync skipped"));
            co_return;
        }
        // A session without a stored user: stay on the loading screen until we know who it is.
        try {
            const AppUser me = co_await m_api->me();
            if (!self)
                co_return;
            m_user = me;
            ignoreFuture(registerNotificationDevice(), QStringLiteral("Notification device registration skipped"));
            co_await m_hooks.loadDashboard(true);
            if (!self)
                co_return;
            ignoreFuture(m_realtime->start(), QStringLiteral("Realtime start skipped"));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            if (isSessionRefusal(failure))
                dropRefusedSession();
            else if (m_user)
                ignoreFuture(m_realtime->start(), QStringLiteral("Realtime start skipped"));
            m_error = controllerErrorText(failure);
        }
    }
    m_loading = false;
    m_turn->schedule();
}

QCoro::Task<void> SessionState::syncRestoredSession()
{
    QPointer<SessionState> self(this);
    const quint64 generation = m_api->sessionGeneration();
    std::exception_ptr failure;
    try {
        const AppUser me = co_await m_api->me();
        if (!self || sessionEnded(generation))
            co_return;
        m_user = me;
        m_turn->schedule();
        ignoreFuture(registerNotificationDevice(), QStringLiteral("Notification device registration skipped"));
        co_await m_hooks.loadDashboard(true);
        if (!self)
            co_return;
        ignoreFuture(m_realtime->start(), QStringLiteral("Realtime start skipped"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // A refusal that ended the session inside the API client still says why.
    if (sessionEnded(generation) && !(isSessionRefusal(failure) && !m_api->hasSession()))
        co_return;
    if (isSessionRefusal(failure)) {
        dropRefusedSession();
        m_hooks.clearDashboard();
    } else if (m_user) {
        // The server is unreachable, say: keep the hub connection trying.
        ignoreFuture(m_realtime->start(), QStringLiteral("Realtime start skipped"));
        if (isServerUnreachable(failure)) {
            // The connection bar says so beside what was kept; a generic error would only blur it.
            debugLog(QStringLiteral("Session sync skipped: ") + failureLogText(failure));
            co_return;
        }
    }
    m_error = controllerErrorText(failure);
    m_turn->schedule();
}

QCoro::Task<void> SessionState::login(QString email, QString password, QString securityCode,
                                      std::optional<QString> botToken)
{
    const std::function<QCoro::Task<void>()> action = [this, email, password, securityCode, botToken] {
        return loginSteps(email, password, securityCode, botToken);
    };
    co_await runBusy(action);
}

QCoro::Task<void> SessionState::loginSteps(QString email, QString password, QString securityCode,
                                           std::optional<QString> botToken)
{
    QPointer<SessionState> self(this);
    const ApiResult<AppUser> result = co_await m_api->login(email, password, securityCode, botToken);
    if (!self)
        co_return;
    m_user = result.data;
    m_turn->schedule();
    ignoreFuture(registerNotificationDevice(), QStringLiteral("Notification device registration skipped"));
    // A failed dashboard load does not fail the sign-in.
    co_await m_hooks.loadDashboard(true);
    if (!self)
        co_return;
    ignoreFuture(m_realtime->start(), QStringLiteral("Realtime start skipped"));
}

QCoro::Task<void> SessionState::logout()
{
    const std::function<QCoro::Task<void>()> action = [this] { return logoutSteps(); };
    co_await runBusy(action);
}

QCoro::Task<void> SessionState::logoutSteps()
{
    QPointer<SessionState> self(this);
    co_await m_hooks.endCall();
    if (!self)
        co_return;
    co_await m_realtime->stop();
    if (!self)
        co_return;
    // What the session's requests under way are refused with from now on is this sign-out, not news.
    m_signedOutGeneration = m_api->sessionGeneration();
    // Clears the stored session whether or not the server answers. The sign-out
    // worked here either way, so a server that did not confirm it is only logged.
    try {
        co_await m_api->logout();
    } catch (...) {
        debugLog(QStringLiteral("Server sign-out failed: ") + failureLogText(std::current_exception()));
    }
    if (!self)
        co_return;
    m_user.reset();
    m_hooks.signedOut();
    m_turn->schedule();
}

QCoro::Task<void> SessionState::refreshMe()
{
    QPointer<SessionState> self(this);
    const quint64 generation = m_api->sessionGeneration();
    std::exception_ptr failure;
    try {
        const AppUser me = co_await m_api->me();
        if (!self)
            co_return;
        if (!sessionEnded(generation))
            m_user = me;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || sessionEnded(generation))
        co_return;
    if (failure)
        m_error = controllerErrorText(failure);
    m_turn->schedule();
}

QCoro::Task<void> SessionState::registerNotificationDevice()
{
    try {
        co_await m_api->registerNotificationDevice();
    } catch (...) {
        debugLog(QStringLiteral("Notification device registration skipped: ")
                 + failureLogText(std::current_exception()));
    }
}

QCoro::Task<void> SessionState::reconnectRealtimeChannels()
{
    if (!m_api->hasSession())
        co_return;
    // Closing the hub connection ends this user's calls and room presence at
    // the server: wait until the call is over.
    if (m_hooks.callRunning()) {
        m_realtimeReconnectWanted = true;
        debugLog(QStringLiteral("Realtime channel reconnect deferred: a call is running"));
        co_return;
    }
    QPointer<SessionState> self(this);
    try {
        co_await m_realtime->stop();
        if (!self)
            co_return;
        co_await m_realtime->start();
    } catch (...) {
        debugLog(QStringLiteral("Realtime channel reconnect skipped: ") + failureLogText(std::current_exception()));
    }
}

void SessionState::resumeDeferredReconnect()
{
    if (m_realtimeReconnectWanted && !m_hooks.callRunning()) {
        m_realtimeReconnectWanted = false;
        ignoreFuture(reconnectRealtimeChannels(), QStringLiteral("Realtime channel reconnect skipped"));
    }
}

} // namespace velkari
