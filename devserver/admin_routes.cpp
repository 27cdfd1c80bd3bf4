// Administration: the panel, promotion, bans, deletion and report resolution.
// "Admin" moderates plain users; "SuperAdmin" moderates anyone but itself and promotes.
#include "admin_routes.h"

#include "hub.h"
#include "json_shapes.h"
#include "messages.h"
#include "server_core.h"

#include <QJsonArray>

namespace velkari::devserver {

namespace {

// Every handler below passes this gate, directly or through moderatable(), because the routes
// themselves ask only for Access::Signed. isAdmin() must also hold for a SuperAdmin, since
// promote() calls this before its own stricter check.
void requireAdmin(const Request &r)
{
    if (!r.me().isAdmin())
        throw HttpError{403, msg::kAdminOnly};
}

// Builds a substring pattern in which the user's own wildcards are literal: 50%_a becomes
// %50\%\_a%. A query using it must say ESCAPE '\', or the added backslashes are matched as text.
QString likePattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first. Doubled last, it would also double the ones just put before % and
    // _, and those would act as wildcards again.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The target's role after the rights check; 404, 400 or 403 when it may not be touched.
QString moderatable(ServerCore &core, const Request &r, qint64 target)
{
    requireAdmin(r);
    const QVariant role = core.db.scalar(QStringLiteral("SELECT role FROM users WHERE id = ?"), {target});
    // An invalid QVariant means there is no such row. A NULL role still counts as valid and reads
    // as an empty string further down.
    if (!role.isValid())
        throw HttpError{404, msg::kUserNotFound};
    // The role test below exempts a SuperAdmin, so this is what keeps one from banning or deleting
    // itself.
    if (target == r.me().id)
        throw HttpError{400, msg::kSelfAction};
    const QString targetRole = role.toString();
    const bool targetIsAdmin = targetRole == QLatin1String("Admin") || targetRole == QLatin1String("SuperAdmin");
    // An Admin aiming at another Admin gets 403, while a SuperAdmin passes for any role, including
    // another SuperAdmin.
    if (!r.me().isSuperAdmin() && targetIsAdmin)
        throw HttpError{403, msg::kCannotModerate};
    return targetRole;
}

// Answers with two independent lists: the users matching q and the open reports, which q does not
// filter.
Reply panel(ServerCore &core, Request &r)
{
    requireAdmin(r);
    const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().left(100);
    QJsonArray users;
    // Code matches as a whole, ignoring case; name, nickname and email match on any part. Both
    // branches stop at the 500 lowest ids, so accounts beyond that are reached only by searching.
    auto rows = q.isEmpty()
        ? core.db.exec(QStringLiteral("SELECT %1 FROM users u ORDER BY u.id LIMIT 500").arg(userColumns()))
        : core.db.exec(
            QStringLiteral("SELECT %1 FROM users u WHERE u.code = ? COLLATE NOCASE OR u.name LIKE ? ESCAPE '\\' "
                           "OR u.nickname LIKE ? ESCAPE '\\' OR u.email LIKE ? ESCAPE '\\' ORDER BY u.id LIMIT 500")
                .arg(userColumns()),
            {q, likePattern(q), likePattern(q), likePattern(q.toLower())});
    // The number passed to userJson() is the column where userColumns() starts: 0 here, but 4 in
    // the report query, which selects four report columns first.
    while (rows.next())
        users.append(userJson(rows, 0, true));
    QJsonArray reports;
    rows = core.db.exec(
        QStringLiteral("SELECT r.id, r.reason, r.created_at, r.reporter_id, %1 FROM reports r "
                       "JOIN users u ON u.id = r.reported_id WHERE r.resolved_at IS NULL ORDER BY r.id DESC")
            .arg(userColumns()));
    while (rows.next()) {
        const qint64 id = rows.value(0).toLongLong();
        QJsonObject report{{QStringLiteral("id"), id},
                           {QStringLiteral("reportedUser"), userJson(rows, 4, true)},
                           {QStringLiteral("reason"), rows.value(1).toString()},
                           {QStringLiteral("createdAt"), ServerCore::isoUtc(rows.value(2).toLongLong())},
                           {QStringLiteral("evidenceUrl"), QStringLiteral("reports/%1/evidence").arg(id)}};
        // The key is present even when reporter_id is NULL; its value is then JSON null.
        report.insert(QStringLiteral("reporter"),
                      rows.value(3).isNull() ? QJsonValue()
                                             : QJsonValue(userJsonById(core, rows.value(3).toLongLong(), true)));
        reports.append(report);
    }
    return Reply::ok(msg::kOk, QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("reports"), reports}});
}

// Finds the account by email and writes only 'Admin', so this route cannot create a SuperAdmin.
Reply promote(ServerCore &core, Request &r)
{
    requireAdmin(r);
    if (!r.me().isSuperAdmin())
        throw HttpError{403, msg::kSuperAdminOnly};
    const QString email = jsonText(r.jsonBody(), QStringLiteral("email")).trimmed().toLower();
    auto q = core.db.exec(QStringLiteral("SELECT id, role FROM users WHERE email = ?"), {email});
    if (!q.next())
        throw HttpError{404, msg::kUserNotFound};
    // An empty role marks a plain user. Any other value ends in 409, which also keeps a
    // SuperAdmin, the caller included, from being lowered to Admin.
    if (!q.value(1).toString().isEmpty())
        throw HttpError{409, msg::kAlreadyAdmin};
    core.db.exec(QStringLiteral("UPDATE users SET role = 'Admin' WHERE id = ?"), {q.value(0)});
    // Sent after the update, so a client that reloads on it reads the new role.
    core.requestRefresh({q.value(0).toLongLong()}, QStringLiteral("role"));
    return Reply::ok(msg::kPromoted);
}

Reply ban(ServerCore &core, Request &r)
{
    const qint64 target = r.intParam(0);
    moderatable(core, r, target);
    const QString reason = jsonText(r.jsonBody(), QStringLiteral("reason")).trimmed().left(500);
    // moderatable() has already established that the row exists, so false here means not banned. A
    // second ban gets 409 and leaves the first reason in place.
    if (core.db.scalar(QStringLiteral("SELECT is_banned FROM users WHERE id = ?"), {target}).toBool())
        throw HttpError{409, msg::kAlreadyBanned};
    // The ban flag and the removal of the sessions belong together, so both are written before the
    // one commit().
    Transaction tx(core.db);
    core.db.exec(QStringLiteral("UPDATE users SET is_banned = 1, ban_reason = ? WHERE id = ?"),
                 {reason.isEmpty() ? QVariant() : QVariant(reason), target});
    core.db.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {target});
    tx.commit();
    // Comes after the commit, so a client that reconnects at once no longer finds its old session.
    core.hub->disconnectUser(target);
    return Reply::ok(msg::kBanDone);
}

Reply unban(ServerCore &core, Request &r)
{
    const qint64 target = r.intParam(0);
    moderatable(core, r, target);
    // Check and write are one statement: zero changed rows means the user was not banned, as a
    // missing user was already refused. Sessions deleted by the ban do not come back, so the user
    // has to sign in again.
    if (core.db.changed(
            QStringLiteral("UPDATE users SET is_banned = 0, ban_reason = NULL WHERE id = ? AND is_banned = 1"),
            {target})
        == 0)
        throw HttpError{409, msg::kNotBanned};
    return Reply::ok(msg::kUnbanDone);
}

// Works in a fixed order: collect file names and fellow members, delete the row, then remove files
// and notify. The cascade erases the rows that hold those names, so they cannot be looked up
// afterwards.
Reply deleteUser(ServerCore &core, Request &r)
{
    const qint64 target = r.intParam(0);
    moderatable(core, r, target);
    QStringList files;
    // Covers the user's photo and ringtone, attachments sent or received, everything posted in
    // groups the user owns, those groups' photos, and evidence from reports against the user. All
    // seven placeholders take the same id.
    auto q = core.db.exec(
        QStringLiteral(
            "SELECT photo_file FROM users WHERE id = ? UNION ALL SELECT ringtone_file FROM users WHERE id = ? "
            "UNION ALL SELECT stored_file FROM messages WHERE sender_id = ? OR receiver_id = ? OR group_id IN "
            "(SELECT id FROM groups WHERE owner_id = ?) UNION ALL SELECT photo_file FROM groups WHERE owner_id = ? "
            "UNION ALL SELECT evidence_file FROM reports WHERE reported_id = ?"),
        {target, target, target, target, target, target, target});
    while (q.next()) {
        if (!q.value(0).toString().isEmpty())
            files.append(q.value(0).toString());
    }
    QList<qint64> affected;
    // DISTINCT keeps someone who shares three groups with the target down to one refresh.
    q = core.db.exec(QStringLiteral("SELECT DISTINCT user_id FROM group_members WHERE group_id IN "
                                    "(SELECT group_id FROM group_members WHERE user_id = ?) AND user_id <> ?"),
                     {target, target});
    while (q.next())
        affected.append(q.value(0).toLongLong());
    core.hub->disconnectUser(target);
    // Everything that belongs to the account goes with it (ON DELETE CASCADE).
    core.db.exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {target});
    // If the DELETE throws, this loop is not reached and the files stay with their rows.
    for (const QString &f : files)
        core.files.remove(f);
    core.requestRefresh(affected, QStringLiteral("membership"));
    return Reply::ok(msg::kUserDeleted);
}

Reply resolve(ServerCore &core, Request &r)
{
    requireAdmin(r);
    const QString note = jsonText(r.jsonBody(), QStringLiteral("note")).trimmed().left(1000);
    const QVariant resolved
        = core.db.scalar(QStringLiteral("SELECT resolved_at FROM reports WHERE id = ?"), {r.intParam(0)});
    // One value separates three cases: invalid means no such report, a non-null time means it is
    // already closed, and NULL means it is open and may be resolved.
    if (!resolved.isValid())
        throw HttpError{404, msg::kReportNotFound};
    if (!resolved.isNull())
        throw HttpError{409, msg::kReportAlreadyResolved};
    core.db.exec(
        QStringLiteral("UPDATE reports SET resolved_at = ?, resolved_by = ?, resolution_note = ? WHERE id = ?"),
        {ServerCore::nowMs(), r.me().id, note, r.intParam(0)});
    return Reply::ok(msg::kReportResolved);
}

// Does not look at resolved_at, so evidence stays readable after a report is closed.
Reply evidence(ServerCore &core, Request &r)
{
    requireAdmin(r);
    auto q = core.db.exec(QStringLiteral("SELECT evidence_file, evidence_type FROM reports WHERE id = ?"),
                          {r.intParam(0)});
    if (!q.next())
        throw HttpError{404, msg::kReportNotFound};
    bool ok = false;
    Reply reply;
    reply.body = core.files.read(q.value(0).toString(), &ok);
    if (!ok)
        throw HttpError{404, msg::kFileNotFound};
    reply.contentType = q.value(1).toString().toLatin1();
    return reply;
}

} // namespace

// The lambdas hold core by reference, so it must outlive the router's use of them. A route added
// here needs its own requireAdmin() call in the handler.
void registerAdminRoutes(ServerCore &core)
{
    auto &rt = core.router;
    rt.add("GET admin", Access::Signed, [&core](Request &r) { return panel(core, r); });
    rt.add("POST admin/promote", Access::Signed, [&core](Request &r) { return promote(core, r); });
    rt.add("POST admin/users/{id}/ban", Access::Signed, [&core](Request &r) { return ban(core, r); });
    rt.add("POST admin/users/{id}/unban", Access::Signed, [&core](Request &r) { return unban(core, r); });
    rt.add("DELETE admin/users/{id}", Access::Signed, [&core](Request &r) { return deleteUser(core, r); });
    rt.add("POST admin/reports/{id}/resolve", Access::Signed, [&core](Request &r) { return resolve(core, r); });
    rt.add("GET reports/{id}/evidence", Access::Signed, [&core](Request &r) { return evidence(core, r); });
}

} // namespace velkari::devserver
