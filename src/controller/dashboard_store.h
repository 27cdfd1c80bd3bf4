#pragma once
// DashboardStore: the dashboard (contacts, groups, invitations, unread
// counts) with its one-load-at-a-time reload, the silent reload when the hub
// is back, the hub's message changes turned into notifications (each key
// once), the conversation open on screen, and a notification click turned
// into the chat to open.
#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "api/api_client.h"
#include "api/shared_outcome.h"
#include "controller/desktop_notice.h"
#include "controller/own_actions.h"
#include "realtime/realtime_service.h"

namespace velkari {

class ChangeTurn;
class NotificationService;
class SessionState;

class DashboardStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(velkari::ChatDashboard dashboard READ dashboard NOTIFY dashboardChanged)

public:
    DashboardStore(VelkariApi *api, SessionState *session, NotificationService *notifications,
                   RealtimeService *realtime, ChangeTurn *turn, QObject *parent = nullptr);
    ~DashboardStore() override;

    ChatDashboard dashboard() const { return m_dashboard; }
    // Never throws. While a load runs, a further request makes exactly one more
    // load follow it, and its caller waits until that one has landed too.
    QCoro::Task<void> refreshDashboard(bool silent = false);
    void clear() { m_dashboard = ChatDashboard::empty(); }
    // The dashboard the local store kept, shown until the server's first answer.
    void showStored(const ChatDashboard &stored);

    // The open conversation, as the chat pages report it; it steers which
    // notifications are left out.
    void setActiveDirect(std::optional<QString> code);
    void setActiveGroup(std::optional<qint64> groupId);
    std::optional<QString> activeDirectCode() const { return m_activeDirectCode; }
    std::optional<qint64> activeGroupId() const { return m_activeGroupId; }
    void forgetActiveConversation();

    // The session ended: a hub loss before it is no reason to reload later.
    void forgetHubLoss() { m_hubLostWhileSignedIn = false; }
    // The hub's message changes: a notification where one is due, and a reload.
    void handleRealtime(const velkari::RealtimeMessageChange &change);
    void openNotifiedConversation(const DesktopNotice &notice);
    // What the user did themself, which notifies nothing.
    OwnActions *ownActions() { return &m_ownActions; }

signals:
    void dashboardChanged();
    // Re-emits the real-time service's message changes for open chat pages,
    // before this store handles them.
    void realtimeChanges(const velkari::RealtimeMessageChange &change);
    // A click on a system notification asks the views to open this chat: an
    // AppUser (from the dashboard, else its code and name) or a ChatGroup.
    void directChatRequested(const QVariant &user);
    void groupChatRequested(const QVariant &group);

private:
    bool isUserFacingNotification(const RealtimeMessageChange &change) const;
    bool rememberNotification(const QString &key);
    void settleFollowUp();

    VelkariApi *m_api;
    SessionState *m_session;
    NotificationService *m_notifications;
    RealtimeService *m_realtime;
    ChangeTurn *m_turn;

    ChatDashboard m_dashboard = ChatDashboard::empty();
    ChatDashboard m_published;
    ChatDashboard m_before;
    bool m_refreshing = false;
    bool m_reloadWanted = false; // asked for while a load ran
    bool m_reloadVisible = false;
    // What the callers who asked while a load ran wait for: the loads' end.
    std::shared_ptr<detail::SharedOutcome<bool>> m_followUpDone;
    bool m_hubLostWhileSignedIn = false; // the hub dropped; reload the dashboard when it is back
    std::optional<QString> m_activeDirectCode;
    std::optional<qint64> m_activeGroupId;
    OwnActions m_ownActions;
    QSet<QString> m_seenNotificationKeys;
    QStringList m_seenNotificationOrder; // oldest first, at most 80
};

} // namespace velkari
