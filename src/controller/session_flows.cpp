// Start-up, sign-in, sign-out and the reloads of the user and the dashboard.
#include "app_controller.h"

#include "controller/background_task.h"
#include "controller/failure_text.h"
#include "models/debug_log.h"

namespace velkari {

bool VelkariController::_beginBusy()
{
    // Guarded by its own flag: a visible dashboard load also shows `busy`,
    // and must not make "Çıkış yap" or a sign-in do nothing.
    if (_busyActionRunning)
        return false;
    _busyActionRunning = true;
    // A new action starts without the previous one's error.
    m_error.reset();
    _updateBusy();
    return true;
}

// The error is set before the flag drops, so the notification sent by _updateBusy already shows
// both changes.
void VelkariController::_endBusy(std::exception_ptr failure)
{
    if (failure)
        m_error = controllerErrorText(failure);
    _busyActionRunning = false;
    _updateBusy();
}

void VelkariController::_updateBusy()
{
    // Two independent reasons are combined: if a sign-in ends while a visible dashboard load is
    // still running, busy stays true until that load ends too.
    m_busy = _busyActionRunning || _visibleDashboardLoad;
    _notifySafely();
}

// Runs one action at a time. Returns false without calling the action if another is running, and
// true once it has finished; a failure is first published through _endBusy and then rethrown to
// the caller.
QCoro::Task<bool> VelkariController::runBusy(std::function<QCoro::Task<void>()> action)
{
    if (!_beginBusy())
        co_return false;
    QPointer<VelkariController> self(this);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may be destroyed while the action is awaited. The failure is held in this
    // coroutine's own frame, so it can still be rethrown afterwards.
    if (self)
        self->_endBusy(failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// Forgets the session and the user locally, without asking the server. It neither sets the error
// nor notifies, so callers do both afterwards.
void VelkariController::_dropRefusedSession()
{
    m_api->clearSession();
    m_user.reset();
}

// Restores the stored session and leaves the loading screen by one of three ways: a failed
// preparation shows its error, a stored user is shown at once and synced in the background, and a
// session without a user waits for the server.
QCoro::Task<void> VelkariController::bootstrap()
{
    QPointer<VelkariController> self(this);
    m_loading = true;
    _notifySafely();

    std::exception_ptr failure;
    try {
        co_await m_api->loadSession();
        if (!self)
            co_return;
        co_await _notifications->init();
        if (!self)
            co_return;
        // Connected before the hub is started, so its first events already have handlers. The
        // unique connection type keeps a repeated bootstrap from handling each event twice.
        connect(m_realtime, &RealtimeService::changes, this, &VelkariController::_handleRealtime, Qt::UniqueConnection);
        connect(m_realtime, &RealtimeService::groupRoomEvents, this, &VelkariController::_handleVoiceRoomEvent,
                Qt::UniqueConnection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = controllerErrorText(failure);
        m_loading = false;
        _notifySafely();
        co_return;
    }

    if (m_api->hasSession()) {
        m_user = m_api->currentUser();
        if (m_user) {
            // Show the home shell with the stored user at once; bring it up to date behind it.
            m_loading = false;
            _notifySafely();
            startDetached(m_realtime->start());
            startDetached(_syncRestoredSession());
            co_return;
        }
        // A session without a stored user: stay on the loading screen until we know who it is.
        try {
            const AppUser me = co_await m_api->me();
            if (!self)
                co_return;
            m_user = me;
            startDetached(_registerNotificationDevice());
            co_await refreshDashboard(true);
            if (!self)
                co_return;
            startDetached(m_realtime->start());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // A refused session is dropped, so the user has to sign in again. Other failures keep
            // it, and the hub is started only if the user is known by now.
            if (isSessionRefusal(failure))
                _dropRefusedSession();
            else if (m_user)
                startDetached(m_realtime->start());
            m_error = controllerErrorText(failure);
        }
    }
    m_loading = false;
    _notifySafely();
}

// Replaces the stored user with the server's current one, then loads the dashboard. Failures other
// than a refusal keep the stored user, so the home shell remains usable with an error shown.
QCoro::Task<void> VelkariController::_syncRestoredSession()
{
    QPointer<VelkariController> self(this);
    std::exception_ptr failure;
    try {
        const AppUser me = co_await m_api->me();
        if (!self)
            co_return;
        m_user = me;
        _notifySafely();
        startDetached(_registerNotificationDevice());
        co_await refreshDashboard(true);
        if (!self)
            co_return;
        startDetached(m_realtime->start());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    if (isSessionRefusal(failure)) {
        _dropRefusedSession();
        // Emptied together with the user, so that the refused account's conversations do not stay
        // in memory.
        m_dashboard = ChatDashboard::empty();
    } else if (m_user) {
        // The server is unreachable, say: keep the hub connection trying.
        startDetached(m_realtime->start());
    }
    m_error = controllerErrorText(failure);
    _notifySafely();
}

QCoro::Task<void> VelkariController::login(QString email, QString password, QString securityCode,
                                           std::optional<QString> botToken)
{
    // The lambda is not a coroutine itself: it hands copies to _loginSteps, whose by-value
    // parameters live in that coroutine's frame across its waits.
    const std::function<QCoro::Task<void>()> action = [this, email, password, securityCode, botToken] {
        return _loginSteps(email, password, securityCode, botToken);
    };
    co_await runBusy(action);
}

// The user is set and announced before the dashboard loads, so the interface can switch over
// without waiting for the lists. A failed login call throws before m_user is touched and reaches
// runBusy.
QCoro::Task<void> VelkariController::_loginSteps(QString email, QString password, QString securityCode,
                                                 std::optional<QString> botToken)
{
    QPointer<VelkariController> self(this);
    const ApiResult<AppUser> result = co_await m_api->login(email, password, securityCode, botToken);
    if (!self)
        co_return;
    m_user = result.data;
    _notifySafely();
    startDetached(_registerNotificationDevice());
    // A failed dashboard load does not fail the sign-in.
    co_await refreshDashboard(true);
    if (!self)
        co_return;
    startDetached(m_realtime->start());
}

QCoro::Task<void> VelkariController::logout()
{
    const std::function<QCoro::Task<void>()> action = [this] { return _logoutSteps(); };
    co_await runBusy(action);
}

// The order matters: the call is ended while the hub is still connected, the hub is stopped while
// the session still exists, and only then is the session given up.
QCoro::Task<void> VelkariController::_logoutSteps()
{
    QPointer<VelkariController> self(this);
    co_await endActiveVoiceCall();
    if (!self)
        co_return;
    co_await m_realtime->stop();
    if (!self)
        co_return;
    // Clears the stored session whether or not the server answers; a failure
    // skips the rest, and `signedIn` is false all the same.
    co_await m_api->logout();
    if (!self)
        co_return;
    m_user.reset();
    m_dashboard = ChatDashboard::empty();
    // _handleRealtime suppresses notifications for the open conversation, so a code or id left
    // here would silence that conversation after the next sign-in.
    _activeDirectCode.reset();
    _activeGroupId.reset();
    m_voiceRoomParticipants.clear();
    _notifySafely();
}

// Load failures are not thrown to the caller but end up in m_error, which is why sign-in can await
// this without failing.
QCoro::Task<void> VelkariController::refreshDashboard(bool silent)
{
    // One load in flight; a request meanwhile is remembered and served by
    // exactly one more load when it ends, so a change that arrives during a
    // load is never lost.
    if (_refreshingDashboard) {
        _dashboardReloadWanted = true;
        // One visible request is enough to make the shared reload visible: two silent requests and
        // one visible one during a load give a single visible reload.
        _dashboardReloadVisible = _dashboardReloadVisible || !silent;
        co_return;
    }
    QPointer<VelkariController> self(this);
    _refreshingDashboard = true;
    bool visible = !silent;
    for (;;) {
        if (visible) {
            _visibleDashboardLoad = true;
            _updateBusy();
        }
        std::exception_ptr failure;
        try {
            const ChatDashboard dashboard = co_await m_api->chats();
            if (!self)
                co_return;
            m_dashboard = dashboard;
            m_error.reset();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        bool refused = false;
        if (failure) {
            m_error = controllerErrorText(failure);
            // A refusal also ends the loop below, since another load without a session would be
            // pointless.
            refused = isSessionRefusal(failure);
            if (refused)
                _dropRefusedSession();
        }
        if (visible) {
            // Lowered after each round, so a silent reload that follows a visible load does not
            // keep busy on.
            _visibleDashboardLoad = false;
            _updateBusy();
        }
        _notifySafely();
        if (!_dashboardReloadWanted || refused || !m_api->hasSession())
            break;
        // Taken before both flags are cleared, and cleared before the next load, so requests
        // arriving during that load are recorded afresh.
        visible = _dashboardReloadVisible;
        _dashboardReloadWanted = false;
        _dashboardReloadVisible = false;
    }
    _refreshingDashboard = false;
    // A refusal or a lost session can leave the loop with a request still pending; it must not
    // cause an extra reload after the next sign-in.
    _dashboardReloadWanted = false;
    _dashboardReloadVisible = false;
}

// On failure the previous user stays in place and only the error changes.
QCoro::Task<void> VelkariController::refreshMe()
{
    QPointer<VelkariController> self(this);
    std::exception_ptr failure;
    try {
        const AppUser me = co_await m_api->me();
        if (!self)
            co_return;
        m_user = me;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_error = controllerErrorText(failure);
    _notifySafely();
}

// Started detached, so every failure is caught and logged here; registration never blocks or fails
// a sign-in.
QCoro::Task<void> VelkariController::_registerNotificationDevice()
{
    try {
        co_await m_api->registerNotificationDevice();
    } catch (...) {
        debugLog(QStringLiteral("Notification device registration skipped: ")
                 + failureLogText(std::current_exception()));
    }
}

} // namespace velkari
