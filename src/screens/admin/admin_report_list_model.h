#pragma once
// The open reports of the administration page, keyed by report id.
#include "keyed_list_model.h"
#include "models/admin_panel_data.h"

#include <QtQml/qqmlregistration.h>

namespace velkari {

class AdminReportListModel : public KeyedListModel<UserReport, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AdminPageState")

public:
    enum Role {
        ReportIdRole = Qt::UserRole + 1,
        TitleRole, // the reported user's label + " bildirildi"
        ReasonRole,
        ReportedUserRole, // the AppUser
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    qint64 keyOf(const UserReport &report) const override { return report.id(); }
    QList<int> changedRoles(const UserReport &before, const UserReport &after) const override;
    QVariant roleData(const UserReport &report, int role) const override;
};

} // namespace velkari
