/*
 * Flattens a dashboard and the page's view state into one list of rows, changing neither. The
 * blocks of buildDashboardRows append from top to bottom, so their order is the order of the rows.
 * Fixed rows have plain keys such as "groups", while rows made from records have a prefix and a
 * colon, as in "group:12", which keeps the two sorts apart when rows are matched by key.
 */
#include "dashboard_rows.h"

namespace velkari {

namespace {

// The two prefixes differ so that a code can't clash with an id: code "42" gives "contact:42", a
// contact without a code but with id 42 gives "contact-id:42".
QString contactKey(const AppUser &user)
{
    // A record without a code still needs a key of its own.
    if (!user.velkariCode().isEmpty())
        return QStringLiteral("contact:") + user.velkariCode();
    return QStringLiteral("contact-id:%1").arg(user.id());
}

DashboardRow row(DashboardRow::Kind kind, const QString &key)
{
    // Fields the caller leaves alone keep the struct's defaults, so they can't make two builds of
    // the same row differ.
    DashboardRow out;
    out.kind = kind;
    out.key = key;
    return out;
}

} // namespace

QList<DashboardRow> buildDashboardRows(const ChatDashboard &dashboard, const DashboardView &view)
{
    using Kind = DashboardRow::Kind;
    const int contactCount = int(dashboard.contacts().size());
    const int groupCount = int(dashboard.groups().size());

    QList<DashboardRow> rows;
    // Room for the records shown, plus 8 for the rows that are not records, of which there are at
    // most seven. With 2 invitations, 5 contacts shown and 3 groups collapsed this is 8 + 2 + 5 =
    // 15.
    rows.reserve(8 + dashboard.invitations().size() + (view.contactsExpanded ? contactCount : 0)
                 + (view.groupsExpanded ? groupCount : 0));

    DashboardRow metrics = row(Kind::Metrics, QStringLiteral("metrics"));
    metrics.unreadTotal = dashboard.unreadTotal();
    metrics.contactCount = contactCount;
    metrics.groupCount = groupCount;
    rows.append(metrics);

    if (!view.error.isEmpty()) {
        DashboardRow error = row(Kind::Error, QStringLiteral("error"));
        error.message = view.error;
        rows.append(error);
    }

    if (!dashboard.invitations().isEmpty()) {
        rows.append(row(Kind::InvitationsTitle, QStringLiteral("invitations")));
        for (const GroupInvitation &invitation : dashboard.invitations()) {
            DashboardRow tile = row(Kind::Invitation, QStringLiteral("invitation:%1").arg(invitation.id()));
            tile.invitation = invitation;
            tile.group = invitation.group();
            tile.busy = view.busyInvitations.contains(invitation.id());
            rows.append(std::move(tile));
        }
    }

    // The header stays when the section is collapsed and still has the full count, which comes
    // from the dashboard and not from the rows added.
    DashboardRow contacts = row(Kind::ContactsSection, QStringLiteral("contacts"));
    contacts.contactCount = contactCount;
    contacts.expanded = view.contactsExpanded;
    rows.append(contacts);
    if (view.contactsExpanded) {
        if (contactCount == 0)
            rows.append(row(Kind::ContactsEmpty, QStringLiteral("contacts-empty")));
        for (const AppUser &user : dashboard.contacts()) {
            DashboardRow tile = row(Kind::Contact, contactKey(user));
            tile.user = user;
            // Previews are found by conversation key, not by row key. Without an entry both
            // preview fields stay empty.
            const auto preview = view.previews.constFind(QStringLiteral("direct/") + user.velkariCode());
            if (preview != view.previews.cend())
                std::tie(tile.preview, tile.previewTime) = *preview;
            rows.append(std::move(tile));
        }
    }

    DashboardRow groups = row(Kind::GroupsSection, QStringLiteral("groups"));
    groups.groupCount = groupCount;
    groups.expanded = view.groupsExpanded;
    rows.append(groups);
    if (view.groupsExpanded) {
        if (groupCount == 0)
            rows.append(row(Kind::GroupsEmpty, QStringLiteral("groups-empty")));
        for (const ChatGroup &group : dashboard.groups()) {
            DashboardRow tile = row(Kind::Group, QStringLiteral("group:%1").arg(group.id()));
            tile.group = group;
            const auto preview = view.previews.constFind(QStringLiteral("group/") + QString::number(group.id()));
            if (preview != view.previews.cend())
                std::tie(tile.preview, tile.previewTime) = *preview;
            rows.append(std::move(tile));
        }
    }
    return rows;
}

QString dashboardRowKindName(DashboardRow::Kind kind)
{
    using Kind = DashboardRow::Kind;
    // There is no default case, so a compiler can warn when a new kind has no name here. These
    // names are not the row keys: InvitationsTitle is "invitationsTitle" here but has the key
    // "invitations".
    switch (kind) {
    case Kind::Metrics:
        return QStringLiteral("metrics");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::InvitationsTitle:
        return QStringLiteral("invitationsTitle");
    case Kind::Invitation:
        return QStringLiteral("invitation");
    case Kind::ContactsSection:
        return QStringLiteral("contactsSection");
    case Kind::Contact:
        return QStringLiteral("contact");
    case Kind::ContactsEmpty:
        return QStringLiteral("contactsEmpty");
    case Kind::GroupsSection:
        return QStringLiteral("groupsSection");
    case Kind::Group:
        return QStringLiteral("group");
    case Kind::GroupsEmpty:
        return QStringLiteral("groupsEmpty");
    }
    return QString();
}

} // namespace velkari
