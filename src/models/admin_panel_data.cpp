/*
 * Converts the administration page's data between JSON and typed records: AdminPanelData hands its
 * lists to asList, which builds each element with AppUser or UserReport.
 */
#include "admin_panel_data.h"

#include "record_support.h"

namespace velkari {

using namespace Qt::StringLiterals;

UserReport UserReport::fromJson(const QJsonValue &value)
{
    const QJsonObject map = asMap(value);
    UserReport r;
    // Both spellings of each field name go to pick, so camelCase and PascalCase reports can be
    // read; toJson writes only the camelCase names.
    r.m_id = intOf(pick(map, "id"_L1, "Id"_L1));
    r.m_reportedUser = AppUser::fromJson(pick(map, "reportedUser"_L1, "ReportedUser"_L1));
    r.m_reason = detail::textOr(pick(map, "reason"_L1, "Reason"_L1));
    return r;
}

QJsonObject UserReport::toJson() const
{
    return QJsonObject{{u"id"_s, m_id}, {u"reportedUser"_s, m_reportedUser.toJson()}, {u"reason"_s, m_reason}};
}

AdminPanelData AdminPanelData::fromJson(const QJsonValue &value)
{
    const QJsonObject map = asMap(value);
    AdminPanelData a;
    // Unlike the fields inside a report, the two list keys are looked up under one spelling only.
    a.m_users = asList(pick(map, "users"_L1), AppUser::fromJson);
    a.m_reports = asList(pick(map, "reports"_L1), UserReport::fromJson);
    return a;
}

QJsonObject AdminPanelData::toJson() const
{
    return QJsonObject{{u"users"_s, detail::jsonArrayOf(m_users)}, {u"reports"_s, detail::jsonArrayOf(m_reports)}};
}

QVariantList AdminPanelData::usersValue() const
{
    return detail::variantListOf(m_users);
}
QVariantList AdminPanelData::reportsValue() const
{
    return detail::variantListOf(m_reports);
}

} // namespace velkari
