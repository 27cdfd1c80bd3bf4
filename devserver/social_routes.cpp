// User search, friends, blocks and reports.
#include "social_routes.h"

#include "json_shapes.h"
#include "messages.h"
#include "multipart.h"
#include "server_core.h"

#include <QJsonArray>

namespace velkari::devserver {

namespace {

// LIKE with the user's text taken literally: % and _ match only themselves.
QString likePattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first: doubled last, it would also double the ones added for % and _. The
    // text 50%_a becomes %50\%\_a%, which finds "50%_a" anywhere in a name.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Turns the {code} of the path into a user id. An unknown code ends in 404 and the caller's own in
// 400, so the handlers that use it can count on two different users.
qint64 otherUser(ServerCore &core, const Request &r)
{
    const qint64 other = core.userIdByCode(r.params.at(0));
    if (other == r.me().id)
        throw HttpError{400, msg::kSelfAction};
    return other;
}

Reply search(ServerCore &core, Request &r)
{
    const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().left(100);
    QJsonArray users;
    // An empty text would make the pattern %%, which matches every name, so it gets an empty list
    // without a query.
    if (q.isEmpty())
        return Reply::ok(msg::kOk, users);
    // The values bind in the order of the question marks: the caller for the friend flag, the
    // caller again to leave them out, the text for the exact code, the pattern for name and
    // nickname. A user without a nickname sorts by name.
    auto rows = core.db.exec(
        QStringLiteral("SELECT %1, EXISTS (SELECT 1 FROM friends f WHERE f.user_id = ? AND f.friend_id = u.id) "
                       "FROM users u WHERE u.id <> ? AND u.email_confirmed = 1 AND (u.code = ? COLLATE NOCASE OR "
                       "u.name LIKE ? ESCAPE '\\' OR u.nickname LIKE ? ESCAPE '\\') "
                       "ORDER BY COALESCE(u.nickname, u.name) COLLATE NOCASE LIMIT 30")
            .arg(userColumns()),
        {r.me().id, r.me().id, q, likePattern(q), likePattern(q)});
    while (rows.next()) {
        QJsonObject u = userJson(rows, 0, false);
        // The EXISTS result comes right after the userColumns() columns, so its index is their
        // count. A column added there must be counted in kUserColumnCount too.
        u.insert(QStringLiteral("isFriend"), rows.value(kUserColumnCount).toBool());
        users.append(u);
    }
    return Reply::ok(msg::kOk, users);
}

Reply addFriend(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 other = otherUser(core, r);
    if (core.isBlockedEitherWay(me, other))
        throw HttpError{403, msg::kBlockedFriend};
    // Looks only at the caller's own row. If just the opposite row exists, the insert below goes
    // ahead, and OR IGNORE lets it skip a row that a unique key already holds.
    if (core.db.scalar(QStringLiteral("SELECT 1 FROM friends WHERE user_id = ? AND friend_id = ?"), {me, other})
            .isValid())
        throw HttpError{409, msg::kAlreadyFriend};
    Transaction tx(core.db);
    // Friendship is mutual: both lists show it, either side may end it.
    core.db.exec(
        QStringLiteral("INSERT OR IGNORE INTO friends (user_id, friend_id, created_at) VALUES (?, ?, ?), (?, ?, ?)"),
        {me, other, ServerCore::nowMs(), other, me, ServerCore::nowMs()});
    tx.commit();
    // Sent after the commit, so a client that reloads on it reads the new rows. The caller learns
    // the result from the reply.
    core.requestRefresh({other}, QStringLiteral("friendship"));
    QJsonObject user = userJsonById(core, other, false);
    user.insert(QStringLiteral("isFriend"), true);
    return Reply::ok(msg::kFriendAdded, user);
}

Reply removeFriend(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 other = otherUser(core, r);
    // One statement takes out both directions, so neither list keeps a one-sided entry. Zero
    // removed rows means there was no friendship in either direction.
    const int removed = core.db.changed(
        QStringLiteral("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)"),
        {me, other, other, me});
    if (removed == 0)
        throw HttpError{404, msg::kNotFriend};
    core.requestRefresh({other}, QStringLiteral("friendship"));
    return Reply::ok(msg::kFriendRemoved);
}

// Only a block in the same direction is a duplicate, so two users can block each other. The block
// and the end of the friendship are committed together, so a blocked pair does not stay friends
// halfway.
Reply block(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 other = otherUser(core, r);
    if (core.db.scalar(QStringLiteral("SELECT 1 FROM blocks WHERE blocker_id = ? AND blocked_id = ?"), {me, other})
            .isValid())
        throw HttpError{409, msg::kAlreadyBlocked};
    Transaction tx(core.db);
    core.db.exec(QStringLiteral("INSERT INTO blocks (blocker_id, blocked_id, created_at) VALUES (?, ?, ?)"),
                 {me, other, ServerCore::nowMs()});
    core.db.exec(
        QStringLiteral("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)"),
        {me, other, other, me});
    tx.commit();
    core.requestRefresh({other}, QStringLiteral("block"));
    return Reply::ok(msg::kBlocked);
}

Reply unblock(ServerCore &core, Request &r)
{
    const qint64 other = otherUser(core, r);
    // Deletes only the block the caller set; one set by the other user stays. The friendship that
    // block() removed does not come back.
    if (core.db.changed(QStringLiteral("DELETE FROM blocks WHERE blocker_id = ? AND blocked_id = ?"),
                        {r.me().id, other})
        == 0)
        throw HttpError{404, msg::kNotBlocked};
    core.requestRefresh({other}, QStringLiteral("block"));
    return Reply::ok(msg::kUnblocked);
}

// The reported user comes from the form, not the path, so the check against oneself is repeated
// here. All text checks run before the upload is stored, so a report they refuse leaves no file
// behind.
Reply report(ServerCore &core, Request &r)
{
    const FormData form = core.readForm(r);
    const QString code = form.text(QStringLiteral("UserCode")).value_or(QString()).trimmed();
    const QString reason = form.text(QStringLiteral("Reason")).value_or(QString()).trimmed();
    const FormPart *evidence = form.file(QStringLiteral("EvidenceImage"));
    const qint64 reported = core.userIdByCode(code);
    if (reported == r.me().id)
        throw HttpError{400, msg::kSelfAction};
    if (reason.isEmpty())
        throw HttpError{400, msg::kReasonRequired};
    // Counts UTF-16 units after trimming: 1000 pass, 1001 are refused, and most emoji count as
    // two.
    if (reason.size() > 1000)
        throw HttpError{400, msg::kReasonTooLong};
    if (!evidence || evidence->data.isEmpty())
        throw HttpError{400, msg::kEvidenceRequired};
    const StoredUpload stored = core.storeUpload(*evidence);
    // The file type is read from the stored record, so the upload has to be stored before it can
    // be refused, and then removed again.
    if (stored.fileType != QLatin1String("image")) {
        core.files.remove(stored.storedName);
        throw HttpError{400, msg::kNotImage};
    }
    // The file lies outside the database, so no rollback would remove it. When the insert fails it
    // is deleted by hand and the same exception goes on.
    try {
        core.db.exec(
            QStringLiteral("INSERT INTO reports (reporter_id, reported_id, reason, evidence_file, evidence_type, "
                           "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
            {r.me().id, reported, reason, stored.storedName, stored.contentType, ServerCore::nowMs()});
    } catch (...) {
        core.files.remove(stored.storedName);
        throw;
    }
    return Reply::ok(msg::kReported);
}

} // namespace

// The handlers keep a reference to the core, which owns the router that holds them. They call
// r.me(), so each route asks for Access::Signed.
void registerSocialRoutes(ServerCore &core)
{
    auto &rt = core.router;
    rt.add("GET users/search", Access::Signed, [&core](Request &r) { return search(core, r); });
    rt.add("POST friends/{code}", Access::Signed, [&core](Request &r) { return addFriend(core, r); });
    rt.add("DELETE friends/{code}", Access::Signed, [&core](Request &r) { return removeFriend(core, r); });
    rt.add("POST blocks/{code}", Access::Signed, [&core](Request &r) { return block(core, r); });
    rt.add("DELETE blocks/{code}", Access::Signed, [&core](Request &r) { return unblock(core, r); });
    rt.add("POST reports", Access::Signed, [&core](Request &r) { return report(core, r); });
}

} // namespace velkari::devserver
