/*
 * Exposes dashboard rows to QML by named roles and works out which roles differ between two
 * versions of a row, so that only the affected bindings need to run again. Both lookups read the
 * user, group and invitation without checking them, so a row of whatever kind must carry all
 * three. A new role needs its name, its value and its comparison added together.
 */
#include "dashboard_row_model.h"

namespace velkari {

QHash<int, QByteArray> DashboardRowModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {UserRole, "user"},
        {GroupRole, "group"},
        {InvitationIdRole, "invitationId"},
        {ExpiresAtRole, "expiresAt"},
        {BusyRole, "busy"},
        {UnreadRole, "unread"},
        {UnreadTotalRole, "unreadTotal"},
        {ContactCountRole, "contactCount"},
        {GroupCountRole, "groupCount"},
        {ExpandedRole, "expanded"},
        {MessageRole, "message"},
        {PreviewRole, "preview"},
        {PreviewTimeRole, "previewTime"},
    };
}

QList<int> DashboardRowModel::changedRoles(const DashboardRow &before, const DashboardRow &after) const
{
    QList<int> roles;
    if (before == after)
        return roles;
    if (before.kind != after.kind)
        roles << KindRole;
    // A new unread count is the badge's role alone, so an event that counts one
    // message re-evaluates the badge, not every binding of the row.
    if (*before.user != after.user->withUnread(before.user->unread()))
        roles << UserRole;
    if (*before.group != after.group->withUnread(before.group->unread()))
        roles << GroupRole;
    if (before.invitation->expiresAt() != after.invitation->expiresAt())
        roles << ExpiresAtRole;
    if (before.busy != after.busy)
        roles << BusyRole;
    if (before.user->unread() != after.user->unread() || before.group->unread() != after.group->unread())
        roles << UnreadRole;
    if (before.unreadTotal != after.unreadTotal)
        roles << UnreadTotalRole;
    if (before.contactCount != after.contactCount)
        roles << ContactCountRole;
    if (before.groupCount != after.groupCount)
        roles << GroupCountRole;
    if (before.expanded != after.expanded)
        roles << ExpandedRole;
    if (before.message != after.message)
        roles << MessageRole;
    if (before.preview != after.preview)
        roles << PreviewRole;
    if (before.previewTime != after.previewTime)
        roles << PreviewTimeRole;
    return roles;
}

QVariant DashboardRowModel::roleData(const DashboardRow &row, int role) const
{
    using Kind = DashboardRow::Kind;
    switch (role) {
    case KindRole:
        return dashboardRowKindName(row.kind);
    case KeyRole:
        return row.key;
    case UserRole:
        // An unread-only change does not announce this role, so bindings should take the count
        // from UnreadRole, not from this object.
        return QVariant::fromValue(*row.user);
    case GroupRole:
        return QVariant::fromValue(*row.group);
    case InvitationIdRole:
        return row.invitation->id();
    case ExpiresAtRole:
        if (const auto expires = row.invitation->expiresAt())
            return expires->toLocalTime();
        // An invitation without an expiry reaches QML as null, not as undefined.
        return QVariant::fromValue(nullptr);
    case BusyRole:
        return row.busy;
    case UnreadRole:
        // Kinds other than a contact read the group's count.
        return row.kind == Kind::Contact ? row.user->unread() : row.group->unread();
    case UnreadTotalRole:
        return row.unreadTotal;
    case ContactCountRole:
        return row.contactCount;
    case GroupCountRole:
        return row.groupCount;
    case ExpandedRole:
        return row.expanded;
    case MessageRole:
        return row.message;
    case PreviewRole:
        return row.preview;
    case PreviewTimeRole:
        return row.previewTime;
    default:
        return {};
    }
}

} // namespace velkari
