#pragma once
// The "Sohbetler" page: the controller's dashboard as keyed rows, and the
// page's flows: refreshing, accepting and declining invitations, creating a
// group. The rows follow the controller's dashboard and error signals only.
#include "dashboard_row_model.h"
#include "home_page_state.h"
#include "new_group_draft.h"
#include "operation.h"

#include <QCoroTask>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class DashboardPageState : public velkari::HomePageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkari::DashboardRowModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool contactsExpanded READ contactsExpanded WRITE setContactsExpanded NOTIFY contactsExpandedChanged)
    Q_PROPERTY(bool groupsExpanded READ groupsExpanded WRITE setGroupsExpanded NOTIFY groupsExpandedChanged)

public:
    // From this many contacts and groups the rows are built on a pool thread.
    // Below it the GUI thread builds them (6,000 in under a millisecond): the
    // hop to the pool and back costs more than that and delays the change.
    static constexpr int kBuildAwayFrom = 20000;

    explicit DashboardPageState(QObject *parent = nullptr);

    // Where the pool thread takes over (tests reach that path with a few rows).
    void setBuildAwayFrom(int rows) { m_buildAwayFrom = rows; }

    DashboardRowModel *rows() { return &m_rows; }
    bool contactsExpanded() const { return m_view.contactsExpanded; }
    void setContactsExpanded(bool expanded);
    bool groupsExpanded() const { return m_view.groupsExpanded; }
    void setGroupsExpanded(bool expanded);
    bool invitationBusy(qint64 invitationId) const { return m_view.busyInvitations.contains(invitationId); }

    // The flows. None of them throws: failures end as error snacks.
    QCoro::Task<void> refreshFlow();
    QCoro::Task<void> acceptInviteFlow(qint64 invitationId);
    QCoro::Task<void> declineInviteFlow(qint64 invitationId);
    // Creates the group the draft describes; the draft's dialog closes once it exists.
    QCoro::Task<void> createGroupFlow(NewGroupDraft *draft);

    Q_INVOKABLE velkari::Operation *refresh() { return Operation::start(refreshFlow()); }
    Q_INVOKABLE velkari::Operation *acceptInvite(qint64 id) { return Operation::start(acceptInviteFlow(id)); }
    Q_INVOKABLE velkari::Operation *declineInvite(qint64 id) { return Operation::start(declineInviteFlow(id)); }
    Q_INVOKABLE velkari::Operation *createGroup(velkari::NewGroupDraft *draft)
    {
        return Operation::start(createGroupFlow(draft));
    }

signals:
    void contactsExpandedChanged();
    void groupsExpandedChanged();

protected:
    void controllerSet(ControllerParts *previous) override;

private:
    enum class InviteAnswer { Accept, Decline };
    QCoro::Task<void> answerInvite(qint64 invitationId, InviteAnswer answer);
    void rebuild();
    // The rows' second lines: last messages known and drafts waiting.
    QHash<QString, std::pair<QString, QString>> previews(const ChatDashboard &dashboard) const;
    void followDashboard();
    QCoro::Task<void> buildAway(ChatDashboard dashboard);

    DashboardRowModel m_rows;
    DashboardView m_view;
    // Bumped by every build: a build made on a pool thread is applied only if
    // no other started after it.
    quint64 m_buildTicket = 0;
    int m_buildAwayFrom = kBuildAwayFrom;
};

} // namespace velkari
