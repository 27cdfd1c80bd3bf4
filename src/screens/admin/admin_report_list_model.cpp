/*
 * Gives each report's values to QML by role and works out which roles differ between two states of
 * a report. The id is left out of that comparison because it is the key of the row.
 */
#include "admin_report_list_model.h"

namespace velkari {

QHash<int, QByteArray> AdminReportListModel::roleNames() const
{
    return {
        {ReportIdRole, "reportId"}, {TitleRole, "title"}, {ReasonRole, "reason"}, {ReportedUserRole, "reportedUser"}};
}

QList<int> AdminReportListModel::changedRoles(const UserReport &before, const UserReport &after) const
{
    QList<int> roles;
    if (before.reportedUser() != after.reportedUser())
        roles << ReportedUserRole;
    // The title is built from the label alone, so a change elsewhere in the reported user
    // refreshes reportedUser but not title.
    if (before.reportedUser().label() != after.reportedUser().label())
        roles << TitleRole;
    if (before.reason() != after.reason())
        roles << ReasonRole;
    return roles;
}

QVariant AdminReportListModel::roleData(const UserReport &report, int role) const
{
    switch (role) {
    case ReportIdRole:
        return report.id();
    case TitleRole:
        return report.reportedUser().label() + QStringLiteral(" bildirildi");
    case ReasonRole:
        return report.reason();
    case ReportedUserRole:
        return QVariant::fromValue(report.reportedUser());
    default:
        return {};
    }
}

} // namespace velkari
