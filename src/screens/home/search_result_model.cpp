/*
 * Serves the found users to QML and keeps the codes whose toggle is running beside them, outside
 * AppUser, so merging new results does not lose the mark.
 */
#include "search_result_model.h"

namespace velkari {

QHash<int, QByteArray> SearchResultModel::roleNames() const
{
    return {{UserRole, "person"}, {CodeRole, "code"}, {IsFriendRole, "isFriend"}, {BusyRole, "busy"}};
}

// The mark is kept even when no row has the code; if a later search brings the user back, the row
// shows as busy.
void SearchResultModel::setBusy(const QString &code, bool busy)
{
    const bool was = m_busy.contains(code);
    if (was == busy)
        return;
    if (busy)
        m_busy.insert(code);
    else
        m_busy.remove(code);
    const int row = rowOf(code);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {BusyRole});
}

// CodeRole is the key and cannot differ here; BusyRole is announced by setBusy().
QList<int> SearchResultModel::changedRoles(const AppUser &before, const AppUser &after) const
{
    QList<int> roles;
    if (before == after)
        return roles;
    roles << UserRole;
    if (before.isFriend() != after.isFriend())
        roles << IsFriendRole;
    return roles;
}

QVariant SearchResultModel::roleData(const AppUser &user, int role) const
{
    switch (role) {
    case UserRole:
        return QVariant::fromValue(user);
    case CodeRole:
        return user.velkariCode();
    case IsFriendRole:
        return user.isFriend();
    case BusyRole:
        return m_busy.contains(user.velkariCode());
    default:
        return {};
    }
}

} // namespace velkari
