#include "app_controller.h"

#include "models/ignore_future.h"
#include "controller/change_turn.h"

#include <QThread>

namespace velkari {

VelkariController::VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                                     QObject *parent)
    : ControllerParts(parent)
    , m_notifications(notifications)
    , m_turn(new ChangeTurn(this))
{
    // The parts announce in this order in every turn: session, dashboard, call.
    m_services = new ScreenServices(api, realtime, this);
    m_session = new SessionState(api, notifications, realtime, m_turn, this);
    m_dashboardStore = new DashboardStore(api, m_session, notifications, realtime, m_turn, this);
    m_calls = new CallCoordinator(realtime, m_services->preferences(), m_session, m_turn, this);
    m_dashboardStore->ownActions()->followCalls(m_calls);

    SessionState::Hooks hooks;
    DashboardStore *store = m_dashboardStore;
    CallCoordinator *calls = m_calls;
    hooks.loadDashboard = [store](bool silent) { return store->refreshDashboard(silent); };
    hooks.clearDashboard = [store] { store->clear(); };
    hooks.endCall = [calls] { return calls->endActiveVoiceCall(); };
    hooks.callRunning = [calls] { return calls->hasLiveVoiceCall(); };
    hooks.signedOut = [store, calls] {
        store->clear();
        store->forgetActiveConversation();
        calls->forgetVoiceRooms();
    };
    hooks.restoreStored = [this] { return restoreStored(); };
    hooks.listenToHub = [this, store, calls] {
        connect(this->realtime(), &RealtimeService::changes, store, &DashboardStore::handleRealtime,
                Qt::UniqueConnection);
        connect(this->realtime(), &RealtimeService::groupRoomEvents, calls, &CallCoordinator::handleVoiceRoomEvent,
                Qt::UniqueConnection);
    };
    m_session->setHooks(std::move(hooks));

    // Neither a call nor a hub connection may outlive the session it was
    // opened with (the server refused it, or a token refresh was refused):
    // the microphone would run on under the sign-in screen, and the next
    // sign-in would keep receiving the previous account's events.
    connect(api, &VelkariApi::sessionChanged, this, [this] {
        if (!this->api()->hasSession()) {
            // What one account typed is never offered to the next.
            drafts()->clear();
            m_dashboardStore->forgetHubLoss();
            // However the session went, nothing of it stays for the next account.
            m_dashboardStore->clear();
            m_dashboardStore->forgetActiveConversation();
            m_dashboardStore->ownActions()->forget();
            m_calls->forgetVoiceRooms();
            m_turn->schedule();
            ignoreFuture(closeLostSession(), QStringLiteral("Session close skipped"));
        }
    });
    // Drafts that the user no longer wants kept go at once.
    connect(preferences(), &UserPreferences::keepDraftsChanged, this, [this] {
        if (!preferences()->keepDrafts())
            drafts()->clear();
    });
    forwardSignals();
    // System notifications only while the user wants them ("Masaüstü bildirimleri").
    if (m_notifications) {
        const auto followPreference
            = [this] { m_notifications->setSystemNotifications(preferences()->desktopNotifications()); };
        connect(preferences(), &UserPreferences::desktopNotificationsChanged, this, followPreference);
        followPreference();
        connect(m_notifications, &NotificationService::activated, m_dashboardStore,
                &DashboardStore::openNotifiedConversation);
    }
}

void VelkariController::forwardSignals()
{
    connect(m_turn, &ChangeTurn::turned, this, &VelkariController::changed);
    connect(m_session, &SessionState::userChanged, this, &VelkariController::userChanged);
    connect(m_session, &SessionState::signedInChanged, this, &VelkariController::signedInChanged);
    connect(m_session, &SessionState::canUseAdminChanged, this, &VelkariController::canUseAdminChanged);
    connect(m_session, &SessionState::loadingChanged, this, &VelkariController::loadingChanged);
    connect(m_session, &SessionState::busyChanged, this, &VelkariController::busyChanged);
    connect(m_session, &SessionState::errorChanged, this, &VelkariController::errorChanged);
    connect(m_dashboardStore, &DashboardStore::dashboardChanged, this, &VelkariController::dashboardChanged);
    connect(m_dashboardStore, &DashboardStore::realtimeChanges, this, &VelkariController::realtimeChanges);
    connect(m_dashboardStore, &DashboardStore::directChatRequested, this, &VelkariController::directChatRequested);
    connect(m_dashboardStore, &DashboardStore::groupChatRequested, this, &VelkariController::groupChatRequested);
    connect(m_calls, &CallCoordinator::activeCallChanged, this, &VelkariController::activeCallChanged);
    connect(m_calls, &CallCoordinator::activeCallTitleChanged, this, &VelkariController::activeCallTitleChanged);
    connect(m_calls, &CallCoordinator::activeCallRoomIdChanged, this, &VelkariController::activeCallRoomIdChanged);
    connect(m_calls, &CallCoordinator::voiceRoomParticipantsChanged, this,
            &VelkariController::voiceRoomParticipantsChanged);
}

QString VelkariController::genericErrorText()
{
    return genericControllerErrorText();
}

QCoro::Task<void> VelkariController::bootstrap()
{
    return m_session->bootstrap();
}

QCoro::Task<void> VelkariController::login(QString email, QString password, QString securityCode,
                                           std::optional<QString> botToken)
{
    return m_session->login(std::move(email), std::move(password), std::move(securityCode), std::move(botToken));
}

QCoro::Task<void> VelkariController::logout()
{
    return m_session->logout();
}

QCoro::Task<void> VelkariController::refreshMe()
{
    return m_session->refreshMe();
}

QCoro::Task<void> VelkariController::reconnectRealtimeChannels()
{
    return m_session->reconnectRealtimeChannels();
}

QCoro::Task<bool> VelkariController::runBusy(std::function<QCoro::Task<void>()> action)
{
    return m_session->runBusy(std::move(action));
}

QCoro::Task<void> VelkariController::refreshDashboard(bool silent)
{
    return m_dashboardStore->refreshDashboard(silent);
}

QCoro::Task<bool> VelkariController::startDirectVoiceCall(AppUser user)
{
    return m_calls->startDirectVoiceCall(std::move(user));
}

QCoro::Task<bool> VelkariController::answerIncomingVoiceCall(DirectCallSignal signal)
{
    return m_calls->answerIncomingVoiceCall(std::move(signal));
}

QCoro::Task<bool> VelkariController::joinVoiceRoom(VoiceRoom room)
{
    return m_calls->joinVoiceRoom(std::move(room));
}

QCoro::Task<void> VelkariController::endActiveVoiceCall()
{
    return m_calls->endActiveVoiceCall();
}

void VelkariController::useLocalStore(LocalStore *local)
{
    m_services->setLocalStore(local);
    if (!local)
        return;
    DashboardStore *dashboards = m_dashboardStore;
    // The store follows the session itself; this keeps each dashboard the
    // server gave (the stored one compares equal and is not written again).
    connect(dashboards, &DashboardStore::dashboardChanged, local, [this, local, dashboards] {
        if (signedIn())
            local->keepDashboard(dashboards->dashboard());
    });
}

QCoro::Task<void> VelkariController::restoreStored()
{
    QPointer<VelkariController> self(this);
    QPointer<LocalStore> local = m_services->localStore();
    if (!local)
        co_return;
    // Before the event loop runs no frame is on screen: taking the read at
    // once spares a loading frame and puts it in the home shell's first one.
    // Later (the keyring answered from the loop) it is awaited, never blocking a frame.
    const bool beforeAnyFrame = QThread::currentThread()->loopLevel() == 0;
    if (!beforeAnyFrame || !local->readNow()) {
        co_await local->ready();
        if (!self || !local)
            co_return;
    }
    if (const std::optional<ChatDashboard> stored = local->storedDashboard())
        m_dashboardStore->showStored(*stored);
}

QCoro::Task<void> VelkariController::closeLostSession()
{
    QPointer<VelkariController> self(this);
    co_await endActiveVoiceCall();
    if (!self)
        co_return;
    co_await realtime()->stop();
}

} // namespace velkari
