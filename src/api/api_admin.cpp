// Administration operations; the server enforces the role.
#include "api_client.h"

namespace velkari {

using namespace Qt::StringLiterals;

QCoro::Task<AdminPanelData> VelkariApi::adminPanel(QString q)
{
    Query query;
    // An empty search leaves q out of the query altogether instead of sending it without a value.
    if (!q.isEmpty())
        query.append({u"q"_s, q});
    const RequestBuilder request = [this, query] { return makeRequest("GET", u"admin"_s, false, std::nullopt, query); };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    co_return AdminPanelData::fromJson(result.data.value_or(QJsonValue()));
}

QCoro::Task<ApiResult<void>> VelkariApi::promote(QString email)
{
    return sendEmpty([this, email] {
        // Names the user by email in the body, where the calls below put a numeric id in the path.
        return makeRequest("POST", u"admin/promote"_s, false, JsonMembers{{u"email"_s, email}});
    });
}

QCoro::Task<ApiResult<void>> VelkariApi::banUser(qint64 userId, QString reason)
{
    return sendEmpty([this, userId, reason] {
        // User 42 gives admin/users/42/ban, with the reason in the body.
        return makeRequest("POST", u"admin/users/"_s + QString::number(userId) + u"/ban"_s, false,
                           JsonMembers{{u"reason"_s, reason}});
    });
}

QCoro::Task<ApiResult<void>> VelkariApi::unbanUser(qint64 userId)
{
    // Lifting a ban takes no reason, so no body is passed.
    return sendEmpty(
        [this, userId] { return makeRequest("POST", u"admin/users/"_s + QString::number(userId) + u"/unban"_s); });
}

QCoro::Task<ApiResult<void>> VelkariApi::deleteUser(qint64 userId)
{
    // The HTTP method alone makes this a deletion: for user 42 the path is just admin/users/42.
    return sendEmpty([this, userId] { return makeRequest("DELETE", u"admin/users/"_s + QString::number(userId)); });
}

QCoro::Task<ApiResult<void>> VelkariApi::resolveReport(qint64 reportId, QString note)
{
    return sendEmpty([this, reportId, note] {
        // The id is the report's, not a user's: report 7 gives admin/reports/7/resolve.
        return makeRequest("POST", u"admin/reports/"_s + QString::number(reportId) + u"/resolve"_s, false,
                           JsonMembers{{u"note"_s, note}});
    });
}

} // namespace velkari
