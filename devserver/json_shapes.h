#pragma once
// The camel-case JSON objects the client reads (users, groups, messages,
// invitations, rooms, reports), built from rows selected with the column lists below.
#include <QJsonObject>
#include <QSqlQuery>

namespace velkari::devserver {

class ServerCore;

// 10 columns of users aliased "u" (or any alias via the %1 argument).
QString userColumns(const QString &alias = QStringLiteral("u"));
inline constexpr int kUserColumnCount = 10;
// withPrivate: e-mail (the user's own record and the admin list only).
QJsonObject userJson(const QSqlQuery &q, int offset, bool withPrivate);
QJsonObject userJsonById(ServerCore &core, qint64 id, bool withPrivate);

// 5 columns of groups aliased "g".
QString groupColumns(const QString &alias = QStringLiteral("g"));
inline constexpr int kGroupColumnCount = 5;
QJsonObject groupJson(const QSqlQuery &q, int offset);
QJsonObject groupJsonById(ServerCore &core, qint64 id);

// 11 message columns aliased "m" followed by the sender's user columns aliased "s".
QString messageColumns();
QJsonObject messageJson(const QSqlQuery &q);
QJsonObject messageJsonById(ServerCore &core, qint64 id);

QJsonObject roomJson(qint64 id, const QString &name, qint64 createdAtMs);

} // namespace velkari::devserver
