#pragma once
// The rows of the dashboard page for its one ListView, merged by key on every
// change of the dashboard: a changed unread count is one dataChanged, a new
// contact one inserted row, a collapsed section its rows removed.
#include "dashboard_rows.h"
#include "keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace velkari {

class DashboardRowModel : public KeyedListModel<DashboardRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by DashboardPageState")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        UserRole, // AppUser of a contact
        GroupRole, // ChatGroup of a group or an invitation
        InvitationIdRole,
        ExpiresAtRole, // local date-time, or null
        BusyRole,
        UnreadRole,
        UnreadTotalRole,
        ContactCountRole,
        GroupCountRole,
        ExpandedRole,
        MessageRole,
        PreviewRole, // the contact's or group's second line, "" when nothing is known
        PreviewTimeRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const DashboardRow &row) const override { return row.key; }
    QList<int> changedRoles(const DashboardRow &before, const DashboardRow &after) const override;
    QVariant roleData(const DashboardRow &row, int role) const override;
};

} // namespace velkari
