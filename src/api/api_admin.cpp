// Administration operations; the server enforces the role.
#include "api_client.h"

namespace velkari {

using namespace Qt::StringLiterals;

// Returns the decoded panel without caching it. No member is used after the wait, so no check for
// a deleted client is needed here.
QCoro::Task<AdminPanelData> VelkariApi::adminPanel(QString q)
{
    // An empty search text adds no parameter: "" requests admin, while "ann" requests admin?q=ann.
    Query query;
    if (!q.isEmpty())
        query.append({u"q"_s, q});
    const RequestBuilder request = [this, query] { return _request("GET", u"admin"_s, false, std::nullopt, query); };
    const ApiResult<QJsonValue> result = co_await _sendJson(request);
    co_return AdminPanelData::fromJson(result.data.value_or(QJsonValue()));
}

// Addresses the account by email in the body, while the other user operations put the numeric id
// in the path.
QCoro::Task<ApiResult<void>> VelkariApi::promote(QString email)
{
    return _empty([this, email] {
        return _request("POST", u"admin/promote"_s, false, JsonMembers{{u"email"_s, email}});
    });
}

// For user 42 the path is admin/users/42/ban. The reason is sent even when it is empty.
QCoro::Task<ApiResult<void>> VelkariApi::banUser(qint64 userId, QString reason)
{
    return _empty([this, userId, reason] {
        return _request("POST", u"admin/users/"_s + QString::number(userId) + u"/ban"_s, false,
                        JsonMembers{{u"reason"_s, reason}});
    });
}

// Has no JSON body, so _request sets no content type and _transmit posts an empty byte array.
QCoro::Task<ApiResult<void>> VelkariApi::unbanUser(qint64 userId)
{
    return _empty(
        [this, userId] { return _request("POST", u"admin/users/"_s + QString::number(userId) + u"/unban"_s); });
}

// The method alone marks the deletion: DELETE on admin/users/42, with no further path segment.
QCoro::Task<ApiResult<void>> VelkariApi::deleteUser(qint64 userId)
{
    return _empty([this, userId] { return _request("DELETE", u"admin/users/"_s + QString::number(userId)); });
}

// An empty note is still sent as a member of the body.
QCoro::Task<ApiResult<void>> VelkariApi::resolveReport(qint64 reportId, QString note)
{
    return _empty([this, reportId, note] {
        return _request("POST", u"admin/reports/"_s + QString::number(reportId) + u"/resolve"_s, false,
                        JsonMembers{{u"note"_s, note}});
    });
}

} // namespace velkari
