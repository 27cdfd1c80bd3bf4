#pragma once
// The dashboard page as one list of rows, in the order the page shows them:
// the counters, the controller's error, the invitations, then the "Kişiler"
// and "Gruplarım" sections with their rows (or their empty state). Each row
// has a key that stays the same across loads, so a refresh changes rows in
// place instead of rebuilding the list.
#include "models/chat_dashboard.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

namespace velkari {

// A record a row shows, held once and shared by the row's copies: a dashboard
// has thousands of rows, and moving or copying them whole (a user, a group and
// an invitation each) cost more than everything else its display does.
// Compares by value; an empty one reads as a default record.
template <typename T> class SharedRecord {
public:
    SharedRecord() = default;
    SharedRecord(T value)
        : m_value(std::make_shared<const T>(std::move(value)))
    {
    }

    const T &operator*() const { return m_value ? *m_value : empty(); }
    const T *operator->() const { return &**this; }

    friend bool operator==(const SharedRecord &a, const SharedRecord &b) { return a.m_value == b.m_value || *a == *b; }

private:
    static const T &empty()
    {
        static const T none;
        return none;
    }
    std::shared_ptr<const T> m_value;
};

struct DashboardRow {
    enum class Kind {
        Metrics,
        Error,
        InvitationsTitle,
        Invitation,
        ContactsSection,
        Contact,
        ContactsEmpty,
        GroupsSection,
        Group,
        GroupsEmpty,
    };

    Kind kind = Kind::Metrics;
    QString key;
    // Metrics
    qint64 unreadTotal = 0;
    // Metrics and section headers
    int contactCount = 0;
    int groupCount = 0;
    // Section headers
    bool expanded = true;
    // Error
    QString message;
    // Contact
    SharedRecord<AppUser> user;
    // Group; for an invitation, its group
    SharedRecord<ChatGroup> group;
    // Invitation
    SharedRecord<GroupInvitation> invitation;
    bool busy = false; // an accept or decline of this invitation runs

    friend bool operator==(const DashboardRow &, const DashboardRow &) = default;
};

// What the rows are built from besides the dashboard itself.
struct DashboardView {
    QString error; // the controller's error, "" when none
    bool contactsExpanded = true;
    bool groupsExpanded = true;
    QSet<qint64> busyInvitations;
};

QList<DashboardRow> buildDashboardRows(const ChatDashboard &dashboard, const DashboardView &view);

// The name a row kind has in QML ("contact", "groupsSection"...).
QString dashboardRowKindName(DashboardRow::Kind kind);

} // namespace velkari
