// Groups: creation, invitations, membership, deletion, voice rooms and group photos.
#include "group_routes.h"

#include "hub.h"
#include "json_shapes.h"
#include "messages.h"
#include "multipart.h"
#include "server_core.h"

#include <QJsonArray>
#include <QMimeDatabase>

namespace velkari::devserver {

namespace {

// 604,800,000 ms, or 7 days.
constexpr qint64 kInvitationTtlMs = 7LL * 24 * 3600 * 1000;

// Membership is checked first, so an outsider is turned away by that check before ownership comes
// up.
void requireOwner(ServerCore &core, qint64 groupId, qint64 userId)
{
    core.requireMember(groupId, userId);
    if (!core.db.scalar(QStringLiteral("SELECT 1 FROM groups WHERE id = ? AND owner_id = ?"), {groupId, userId})
             .isValid())
        throw HttpError{403, msg::kOwnerOnly};
}

// The photo is written to disk before the rows exist, and a database rollback cannot undo a file.
// Each failure after the upload therefore has to remove the file itself.
Reply createGroup(ServerCore &core, Request &r)
{
    const FormData form = core.readForm(r);
    const QString name = form.text(QStringLiteral("Name")).value_or(QString()).trimmed();
    // The limit is on the trimmed name and counts UTF-16 units: 80 passes, 81 is refused.
    if (name.isEmpty() || name.size() > 80)
        throw HttpError{400, msg::kGroupNameRequired};
    const FormPart *photo = form.file(QStringLiteral("GroupPhoto"));
    StoredUpload stored;
    // An empty photo part counts as no photo, and photo_file stays NULL.
    if (photo && !photo->data.isEmpty()) {
        stored = core.storeUpload(*photo);
        if (stored.fileType != QLatin1String("image")) {
            core.files.remove(stored.storedName);
            throw HttpError{400, msg::kNotImage};
        }
    }
    qint64 id = 0;
    try {
        Transaction tx(core.db);
        id = core.db.insert(
            QStringLiteral("INSERT INTO groups (name, owner_id, photo_file, created_at) VALUES (?, ?, ?, ?)"),
            {name, r.me().id, stored.storedName.isEmpty() ? QVariant() : QVariant(stored.storedName),
             ServerCore::nowMs()});
        // The creator becomes a member in the same transaction, since requireOwner() also asks for
        // membership and would otherwise lock the owner out.
        core.db.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, joined_at) VALUES (?, ?, ?)"),
                     {id, r.me().id, ServerCore::nowMs()});
        tx.commit();
    } catch (...) {
        if (!stored.storedName.isEmpty())
            core.files.remove(stored.storedName);
        throw;
    }
    return Reply::ok(msg::kGroupCreated, groupJsonById(core, id));
}

// The checks go from the caller's own membership to the target's state, and the pending test and
// the insert share one transaction, so two requests cannot both find no invitation and add one.
Reply invite(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 groupId = r.intParam(0);
    core.requireMember(groupId, me);
    const qint64 target = core.userIdByCode(jsonText(r.jsonBody(), QStringLiteral("velkariCode")).trimmed());
    if (core.isMember(groupId, target))
        throw HttpError{409, msg::kAlreadyMember};
    if (core.isBlockedEitherWay(me, target))
        throw HttpError{403, msg::kBlockedFriend};
    const qint64 now = ServerCore::nowMs();
    Transaction tx(core.db);
    // Clears a lapsed invitation first, or it would count as pending below and block a new one.
    // The <= matches acceptInvitation(), so an invitation is expired at the very millisecond of
    // expires_at in both places.
    core.db.exec(QStringLiteral("DELETE FROM invitations WHERE group_id = ? AND user_id = ? AND expires_at <= ?"),
                 {groupId, target, now});
    if (core.db
            .scalar(QStringLiteral("SELECT 1 FROM invitations WHERE group_id = ? AND user_id = ?"), {groupId, target})
            .isValid())
        throw HttpError{409, msg::kInvitePending};
    const qint64 id = core.db.insert(
        QStringLiteral("INSERT INTO invitations (group_id, user_id, inviter_id, created_at, expires_at) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {groupId, target, me, now, now + kInvitationTtlMs});
    tx.commit();
    // Sent after the commit, so that a client which reloads at once finds the new row.
    core.requestRefresh({target}, QStringLiteral("invitation"), groupId);
    return Reply::ok(msg::kInvited,
                     QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("expiresAtUtc"), ServerCore::isoUtc(now + kInvitationTtlMs)}});
}

// The invitation of the signed-in user; 404 for anyone else's.
qint64 myInvitationGroup(ServerCore &core, const Request &r, qint64 *expiresAt)
{
    // Filtering by user_id makes another user's invitation look the same as one that does not
    // exist.
    auto q = core.db.exec(QStringLiteral("SELECT group_id, expires_at FROM invitations WHERE id = ? AND user_id = ?"),
                          {r.intParam(0), r.me().id});
    if (!q.next())
        throw HttpError{404, msg::kInvitationNotFound};
    *expiresAt = q.value(1).toLongLong();
    return q.value(0).toLongLong();
}

// Uses up the invitation and adds the member in one transaction. last_read_id starts at the
// group's highest message id, for example 42, so just messages from 43 on are unread; a group
// without messages gives 0.
Reply acceptInvitation(ServerCore &core, Request &r)
{
    qint64 expiresAt = 0;
    const qint64 groupId = myInvitationGroup(core, r, &expiresAt);
    Transaction tx(core.db);
    core.db.exec(QStringLiteral("DELETE FROM invitations WHERE id = ?"), {r.intParam(0)});
    if (expiresAt <= ServerCore::nowMs()) {
        // Commit before throwing: otherwise the destructor would roll back and the expired
        // invitation would stay.
        tx.commit();
        throw HttpError{410, msg::kInviteExpired};
    }
    // New members start with the history read, so joining shows no flood of unread messages.
    core.db.exec(QStringLiteral("INSERT OR IGNORE INTO group_members (group_id, user_id, joined_at, last_read_id) "
                                "VALUES (?, ?, ?, (SELECT COALESCE(MAX(id), 0) FROM messages WHERE group_id = ?))"),
                 {groupId, r.me().id, ServerCore::nowMs(), groupId});
    tx.commit();
    // Members are read after the commit, so the list includes the one who just joined.
    core.requestRefresh(core.memberIds(groupId), QStringLiteral("membership"), groupId);
    return Reply::ok(msg::kInviteAccepted, groupJsonById(core, groupId));
}

Reply declineInvitation(ServerCore &core, Request &r)
{
    qint64 expiresAt = 0;
    // Called for its 404 check alone; the expiry is ignored, so a lapsed invitation can be
    // declined as well.
    myInvitationGroup(core, r, &expiresAt);
    core.db.exec(QStringLiteral("DELETE FROM invitations WHERE id = ?"), {r.intParam(0)});
    return Reply::ok(msg::kInviteDeclined);
}

Reply removeMember(ServerCore &core, Request &r)
{
    const qint64 groupId = r.intParam(0);
    const qint64 target = r.intParam(1);
    requireOwner(core, groupId, r.me().id);
    if (target == r.me().id)
        throw HttpError{400, msg::kOwnerCannotBeRemoved};
    // Taken before the delete, so the removed user is notified along with those who stay.
    const auto before = core.memberIds(groupId);
    // The row count replaces a separate lookup: 0 rows means the target was not a member.
    if (core.db.changed(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND user_id = ?"),
                        {groupId, target})
        == 0)
        throw HttpError{404, msg::kNotMemberTarget};
    core.hub->leaveGroupRooms(groupId, target);
    core.requestRefresh(before, QStringLiteral("membership"), groupId);
    return Reply::ok(msg::kMemberRemoved);
}

Reply leave(ServerCore &core, Request &r)
{
    const qint64 groupId = r.intParam(0);
    core.requireMember(groupId, r.me().id);
    // An owner who left would keep owner_id but fail the membership check in requireOwner(), and
    // nobody could manage the group. Deleting the group is the way out.
    if (core.db.scalar(QStringLiteral("SELECT 1 FROM groups WHERE id = ? AND owner_id = ?"), {groupId, r.me().id})
            .isValid())
        throw HttpError{400, msg::kOwnerCannotLeave};
    // Read first, so the leaving user's other devices get the refresh too.
    const auto before = core.memberIds(groupId);
    core.db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND user_id = ?"), {groupId, r.me().id});
    core.hub->leaveGroupRooms(groupId, r.me().id);
    core.requestRefresh(before, QStringLiteral("membership"), groupId);
    return Reply::ok(msg::kLeft);
}

// Members and file names are collected before the delete, because afterwards the rows that list
// them may be gone.
Reply deleteGroup(ServerCore &core, Request &r)
{
    const qint64 groupId = r.intParam(0);
    requireOwner(core, groupId, r.me().id);
    const auto members = core.memberIds(groupId);
    QStringList files;
    // Gathers the attachments of the group's messages and, as a last row, the group photo if there
    // is one.
    auto q = core.db.exec(
        QStringLiteral("SELECT stored_file FROM messages WHERE group_id = ? AND stored_file IS NOT NULL "
                       "UNION ALL SELECT photo_file FROM groups WHERE id = ? AND photo_file IS NOT NULL"),
        {groupId, groupId});
    while (q.next())
        files.append(q.value(0).toString());
    // Database::open() switches foreign keys on, so what happens to dependent rows follows the
    // schema's rules.
    core.db.exec(QStringLiteral("DELETE FROM groups WHERE id = ?"), {groupId});
    // Files go after the row: if the delete throws, the group still has its attachments.
    for (const QString &f : files)
        core.files.remove(f);
    // 0 stands in place of a user id, as the whole group is gone and not a single member.
    core.hub->leaveGroupRooms(groupId, 0);
    core.requestRefresh(members, QStringLiteral("membership"), groupId);
    return Reply::ok(msg::kGroupDeleted);
}

// Any member may open a room, not just the owner. The room is stored first, so the id sent to the
// others already exists when they act on it.
Reply createRoom(ServerCore &core, Request &r)
{
    const qint64 groupId = r.intParam(0);
    core.requireMember(groupId, r.me().id);
    const QString name = jsonText(r.jsonBody(), QStringLiteral("name")).trimmed();
    if (name.isEmpty() || name.size() > 60)
        throw HttpError{400, msg::kRoomNameRequired};
    const qint64 now = ServerCore::nowMs();
    const qint64 id = core.db.insert(
        QStringLiteral("INSERT INTO voice_rooms (group_id, name, creator_id, created_at) VALUES (?, ?, ?, ?)"),
        {groupId, name, r.me().id, now});
    const QString groupName
        = core.db.scalar(QStringLiteral("SELECT name FROM groups WHERE id = ?"), {groupId}).toString();
    const QString inviter = core.displayNameOf(r.me().id);
    for (const qint64 member : core.memberIds(groupId)) {
        // The creator is skipped, as the reply already carries the room. Clients read the array by
        // position, so its order is part of the protocol.
        if (member != r.me().id)
            core.hub->sendToUser(member, QStringLiteral("GroupRoomInvitation"),
                                 QJsonArray{id, groupId, groupName, name, inviter});
    }
    return Reply::ok(msg::kRoomCreated, roomJson(id, name, now));
}

Reply deleteRoom(ServerCore &core, Request &r)
{
    const qint64 groupId = r.intParam(0);
    const qint64 roomId = r.intParam(1);
    core.requireMember(groupId, r.me().id);
    // Matching on both ids gives 404 for a room that belongs to another group than the one in the
    // path. The join fetches the two users who may delete it: its creator and the group's owner.
    auto q = core.db.exec(
        QStringLiteral("SELECT v.creator_id, g.owner_id FROM voice_rooms v JOIN groups g ON g.id = v.group_id "
                       "WHERE v.id = ? AND v.group_id = ?"),
        {roomId, groupId});
    if (!q.next())
        throw HttpError{404, msg::kRoomNotFound};
    if (q.value(0).toLongLong() != r.me().id && q.value(1).toLongLong() != r.me().id)
        throw HttpError{403, msg::kForbidden};
    core.db.exec(QStringLiteral("DELETE FROM voice_rooms WHERE id = ?"), {roomId});
    // The row is deleted before the hub closes the room, and the refresh comes last, so clients
    // reload a list without it.
    core.hub->closeRoom(roomId);
    core.requestRefresh(core.memberIds(groupId), QStringLiteral("voice-room"), groupId);
    return Reply::ok(msg::kRoomDeleted);
}

Reply groupPhoto(ServerCore &core, Request &r)
{
    const qint64 groupId = r.intParam(0);
    // Administrators may see the photo of a group they do not belong to.
    if (!r.me().isAdmin())
        core.requireMember(groupId, r.me().id);
    bool ok = false;
    Reply reply;
    // A group without a photo, or an id with no group, gives an empty name; read() then leaves ok
    // false and the answer is 404.
    reply.body = core.files.read(
        core.db.scalar(QStringLiteral("SELECT photo_file FROM groups WHERE id = ?"), {groupId}).toString(), &ok);
    if (!ok)
        throw HttpError{404, msg::kFileNotFound};
    // The groups table insert keeps no content type, so it is detected again from the bytes;
    // anything but a known picture type goes out as plain binary.
    reply.contentType = QMimeDatabase().mimeTypeForData(reply.body).name().toLatin1();
    if (!FileStore::isImageType(QString::fromLatin1(reply.contentType)))
        reply.contentType = "application/octet-stream";
    return reply;
}

} // namespace

// Each {id} is read by position with intParam(): DELETE groups/5/members/9 gives 5 for index 0 and
// 9 for index 1. The handlers hold core by reference, so it must outlive the routes.
// Access::Signed covers sign-in only; membership and ownership are checked inside the handlers.
void registerGroupRoutes(ServerCore &core)
{
    auto &rt = core.router;
    rt.add("POST groups", Access::Signed, [&core](Request &r) { return createGroup(core, r); });
    rt.add("DELETE groups/{id}", Access::Signed, [&core](Request &r) { return deleteGroup(core, r); });
    rt.add("GET groups/{id}/photo", Access::Signed, [&core](Request &r) { return groupPhoto(core, r); });
    rt.add("POST groups/{id}/invitations", Access::Signed, [&core](Request &r) { return invite(core, r); });
    rt.add("DELETE groups/{id}/members/{id}", Access::Signed, [&core](Request &r) { return removeMember(core, r); });
    rt.add("POST groups/{id}/leave", Access::Signed, [&core](Request &r) { return leave(core, r); });
    rt.add("POST groups/{id}/voice-rooms", Access::Signed, [&core](Request &r) { return createRoom(core, r); });
    rt.add("DELETE groups/{id}/voice-rooms/{id}", Access::Signed, [&core](Request &r) { return deleteRoom(core, r); });
    rt.add("POST invitations/{id}/accept", Access::Signed, [&core](Request &r) { return acceptInvitation(core, r); });
    rt.add("DELETE invitations/{id}", Access::Signed, [&core](Request &r) { return declineInvitation(core, r); });
}

} // namespace velkari::devserver
