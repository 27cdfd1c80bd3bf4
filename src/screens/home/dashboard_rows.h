#pragma once
// The dashboard page as one list of rows, in the order the page shows them:
// the counters, the controller's error, the invitations, then the "Kişiler"
// and "Gruplarım" sections with their rows (or their empty state). Each row
// has a key that stays the same across loads, so a refresh changes rows in
// place instead of rebuilding the list.
#include "models/chat_dashboard.h"
#include "models/shared_record.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace velkari {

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
    // Contact and group: the last message known or the waiting draft, and its time ("" when none).
    QString preview;
    QString previewTime;

    friend bool operator==(const DashboardRow &, const DashboardRow &) = default;
};

// What the rows are built from besides the dashboard itself.
struct DashboardView {
    QString error; // the controller's error, "" when none
    bool contactsExpanded = true;
    bool groupsExpanded = true;
    QSet<qint64> busyInvitations;
    // By conversation key ("direct/<code>", "group/<id>"): the row's second line and time.
    QHash<QString, std::pair<QString, QString>> previews;
};

QList<DashboardRow> buildDashboardRows(const ChatDashboard &dashboard, const DashboardView &view);

// The name a row kind has in QML ("contact", "groupsSection"...).
QString dashboardRowKindName(DashboardRow::Kind kind);

} // namespace velkari
