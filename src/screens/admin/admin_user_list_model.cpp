/*
 * Gives QML the users together with two rights, canModerate and canPromote, which are not stored
 * but computed from the row's user and m_actor on each read. A row can therefore change in two
 * ways: through new user data, compared in changedRoles(), or through a new actor, announced by
 * setActor().
 */
#include "admin_user_list_model.h"

#include "models/admin_rights.h"

namespace velkari {

QHash<int, QByteArray> AdminUserListModel::roleNames() const
{
    return {{UserRole, "user"},
            {UserIdRole, "userId"},
            {ContactRole, "contact"},
            {RoleLabelRole, "roleLabel"},
            {IsBannedRole, "isBanned"},
            {CanModerateRole, "canModerate"},
            {CanPromoteRole, "canPromote"}};
}

void AdminUserListModel::setActor(const std::optional<AppUser> &actor)
{
    if (actor == m_actor)
        return;
    m_actor = actor;
    // m_actor is already replaced here, since views read the rights again in response to this
    // signal. The range is inclusive, 0 to 2 for three rows, and an empty list has no valid index
    // to name.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {CanModerateRole, CanPromoteRole});
}

QString AdminUserListModel::contactOf(const AppUser &user)
{
    return user.email().value_or(user.velkariCode());
}

QString AdminUserListModel::roleLabelOf(const AppUser &user)
{
    // Tested first, so this label wins over whatever role text the user carries.
    if (user.isPermanentSuperAdmin())
        return QStringLiteral("Üst yönetici");
    if (user.role() && !user.role()->isEmpty())
        return *user.role();
    return QStringLiteral("Kullanıcı");
}

QList<int> AdminUserListModel::changedRoles(const AppUser &before, const AppUser &after) const
{
    if (before == after)
        return {};
    // UserRole carries the whole user, so any difference changes it. The other roles are compared
    // by their displayed value: if only isBanned differs, the result is UserRole and IsBannedRole,
    // plus a right whose outcome changed with it.
    QList<int> roles{UserRole};
    for (const int role : {UserIdRole, ContactRole, RoleLabelRole, IsBannedRole, CanModerateRole, CanPromoteRole}) {
        if (roleData(before, role) != roleData(after, role))
            roles.append(role);
    }
    return roles;
}

QVariant AdminUserListModel::roleData(const AppUser &user, int role) const
{
    switch (role) {
    case UserRole:
        return QVariant::fromValue(user);
    case UserIdRole:
        return user.id();
    case ContactRole:
        return contactOf(user);
    case RoleLabelRole:
        return roleLabelOf(user);
    case IsBannedRole:
        return user.isBanned();
    case CanModerateRole:
        return canModerateUser(m_actor, user);
    case CanPromoteRole:
        return canPromoteUser(m_actor, user);
    default:
        return {};
    }
}

} // namespace velkari
