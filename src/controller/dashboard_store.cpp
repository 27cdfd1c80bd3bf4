// The dashboard's reloads; hub changes into notifications and reloads; a
// click on a system notification into the conversation to open.
#include "dashboard_store.h"

#include "models/ignore_future.h"
#include "controller/change_turn.h"
#include "models/failure_text.h"
#include "controller/notification_service.h"
#include "controller/session_state.h"
#include "models/debug_log.h"

#include <QJsonObject>
#include <QPointer>
#include <utility>

namespace velkari {

namespace {
// Notification keys remembered, newest last; older ones may notify again.
constexpr qsizetype kRememberedNotificationKeys = 80;

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}
} // namespace

DashboardStore::DashboardStore(VelkariApi *api, SessionState *session, NotificationService *notifications,
                               RealtimeService *realtime, ChangeTurn *turn, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_notifications(notifications)
    , m_realtime(realtime)
    , m_turn(turn)
    , m_ownActions(realtime, session)
{
    m_turn->addPart([this] { m_before = std::exchange(m_published, m_dashboard); },
                    [this] {
                        // Lists compare by shared data first, so an untouched dashboard costs nothing.
                        if (m_before != m_published)
                            emit dashboardChanged();
                    });
    // The server does not send again what happened while the hub was away (a
    // restart, a dropped network): when it is back, the dashboard catches up
    // silently, so unread counts and new contacts are not left behind.
    connect(m_realtime, &RealtimeService::connectedChanged, this, [this](bool connected) {
        if (!connected) {
            m_hubLostWhileSignedIn = m_hubLostWhileSignedIn || m_api->hasSession();
            return;
        }
        if (std::exchange(m_hubLostWhileSignedIn, false) && m_api->hasSession())
            ignoreFuture(refreshDashboard(true), QStringLiteral("Dashboard refresh skipped"));
    });
    // Open chat pages listen here rather than on the service.
    connect(m_realtime, &RealtimeService::changes, this, &DashboardStore::realtimeChanges);
}

DashboardStore::~DashboardStore()
{
    // Callers still waiting resume and find the store gone.
    settleFollowUp();
}

QCoro::Task<void> DashboardStore::refreshDashboard(bool silent)
{
    // One load in flight; a request meanwhile is remembered and served by
    // exactly one more load when it ends, so a change that arrives during a
    // load is never lost.
    if (m_refreshing) {
        m_reloadWanted = true;
        m_reloadVisible = m_reloadVisible || !silent;
        if (!m_followUpDone)
            m_followUpDone = std::make_shared<detail::SharedOutcome<bool>>();
        // An invitation tile, say, stays busy until the list it changed is shown.
        detail::SharedOutcome<bool>::Awaiter done{m_followUpDone};
        co_await done;
        co_return;
    }
    QPointer<DashboardStore> self(this);
    QPointer<SessionState> session(m_session);
    m_refreshing = true;
    bool visible = !silent;
    for (;;) {
        if (visible)
            m_session->setVisibleDashboardLoad(true);
        std::exception_ptr failure;
        const quint64 generation = m_api->sessionGeneration();
        try {
            const ChatDashboard dashboard = co_await m_api->chats();
            if (!self || !session) {
                if (self)
                    settleFollowUp();
                co_return;
            }
            // Asked for under a session that has ended: not this account's dashboard.
            if (!m_session->sessionEnded(generation)) {
                m_dashboard = dashboard;
                m_session->clearError();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !session) {
            if (self)
                settleFollowUp();
            co_return;
        }
        bool refused = false;
        // Of a session that has ended, only a refusal that ended it, with
        // nobody signed in since, still counts; never one after the user signed out.
        const bool stale = m_session->sessionEnded(generation)
            && (m_session->signedOutByUser(generation)
                || !(failure && isSessionRefusal(failure) && !m_api->hasSession()));
        if (failure && !stale) {
            m_session->setFailure(failure);
            refused = isSessionRefusal(failure);
            if (refused)
                m_session->dropRefusedSession();
        }
        if (visible)
            m_session->setVisibleDashboardLoad(false);
        m_turn->schedule();
        if (!m_reloadWanted || refused || !m_api->hasSession())
            break;
        visible = m_reloadVisible;
        m_reloadWanted = false;
        m_reloadVisible = false;
    }
    m_refreshing = false;
    m_reloadWanted = false;
    m_reloadVisible = false;
    settleFollowUp();
}

void DashboardStore::showStored(const ChatDashboard &stored)
{
    // The server's answer, once there, is never replaced by an older one.
    if (!m_dashboard.isEmpty())
        return;
    m_dashboard = stored;
    m_turn->schedule();
}

void DashboardStore::settleFollowUp()
{
    // Taken out first: a waiter that resumes may start the next load.
    if (const auto done = std::exchange(m_followUpDone, nullptr))
        done->settle(true);
}

void DashboardStore::setActiveDirect(std::optional<QString> code)
{
    // No notification: this only steers which notifications are suppressed.
    if (m_activeDirectCode != code || m_activeGroupId) {
        m_activeDirectCode = std::move(code);
        m_activeGroupId.reset();
    }
}

void DashboardStore::setActiveGroup(std::optional<qint64> groupId)
{
    if (m_activeGroupId != groupId || m_activeDirectCode) {
        m_activeGroupId = groupId;
        m_activeDirectCode.reset();
    }
}

void DashboardStore::forgetActiveConversation()
{
    m_activeDirectCode.reset();
    m_activeGroupId.reset();
}

void DashboardStore::handleRealtime(const RealtimeMessageChange &change)
{
    const bool concernsOpenDirect = m_activeDirectCode && change.matchesDirect(*m_activeDirectCode);
    const bool concernsOpenGroup = m_activeGroupId && change.matchesGroup(*m_activeGroupId);
    // Decided before any wait, in this order, so a change that is not shown
    // does not use up its key and two equal changes never both notify.
    if (!concernsOpenDirect && !concernsOpenGroup && isUserFacingNotification(change) && !m_ownActions.isOwn(change)
        && rememberNotification(change.notificationKey())) {
        const QString title
            = nonEmpty(change.notificationTitle())
                  .value_or(nonEmpty(change.senderName())
                                .value_or(nonEmpty(change.groupName()).value_or(QStringLiteral("Velkari"))));
        DesktopNotice notice = DesktopNotice::fromChange(change, title);
        const std::optional<AppUser> user = m_session->user();
        notice.userId = user ? std::optional<qint64>(user->id()) : std::nullopt;
        ignoreFuture(m_notifications->showMessage(std::move(notice)), QStringLiteral("Notification skipped"));
    }
    // Unread counts and lists follow the server; an overlapping load is dropped.
    ignoreFuture(refreshDashboard(true), QStringLiteral("Dashboard refresh skipped"));
}

void DashboardStore::openNotifiedConversation(const DesktopNotice &notice)
{
    // Only the account it was shown to, still signed in, opens it.
    if (!m_session->signedIn() || !notice.userId || notice.userId != m_session->user()->id()) {
        debugLog(QStringLiteral("Notification click ignored: its session has ended"));
        return;
    }
    if (notice.directCode) {
        if (m_activeDirectCode == notice.directCode)
            return; // already on screen
        const QString code = *notice.directCode;
        for (const QList<AppUser> *list : {&m_dashboard.contacts(), &m_dashboard.friends()}) {
            for (const AppUser &known : *list) {
                if (known.velkariCode() == code) {
                    emit directChatRequested(QVariant::fromValue(known));
                    return;
                }
            }
        }
        // Not on the dashboard (yet): the page loads the rest with the thread.
        const AppUser partner = AppUser::fromJson(
            QJsonObject{{QStringLiteral("velkariCode"), code}, {QStringLiteral("name"), notice.senderName}});
        emit directChatRequested(QVariant::fromValue(partner));
    } else if (notice.groupId) {
        if (m_activeGroupId == notice.groupId)
            return;
        const qint64 id = *notice.groupId;
        for (const ChatGroup &known : m_dashboard.groups()) {
            if (known.id() == id) {
                emit groupChatRequested(QVariant::fromValue(known));
                return;
            }
        }
        const ChatGroup group
            = ChatGroup::fromJson(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), notice.groupName}});
        emit groupChatRequested(QVariant::fromValue(group));
    }
}

bool DashboardStore::isUserFacingNotification(const RealtimeMessageChange &change) const
{
    const QString type = change.eventType();
    if (type == QLatin1String("refresh"))
        return false;
    if (nonEmpty(change.notificationTitle()) || nonEmpty(change.notificationBody()))
        return true;
    return type == QLatin1String("message.created") || type == QLatin1String("call");
}

bool DashboardStore::rememberNotification(const QString &key)
{
    if (key.trimmed().isEmpty())
        return true;
    if (m_seenNotificationKeys.contains(key))
        return false;
    m_seenNotificationKeys.insert(key);
    m_seenNotificationOrder.append(key);
    if (m_seenNotificationOrder.size() > kRememberedNotificationKeys)
        m_seenNotificationKeys.remove(m_seenNotificationOrder.takeFirst());
    return true;
}

} // namespace velkari
