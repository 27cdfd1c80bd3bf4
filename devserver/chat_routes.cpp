// The dashboard, direct and group threads with paging, read receipts, sending and
// deleting messages, and attachment downloads for the people who may see them.
#include "chat_routes.h"

#include "hub.h"
#include "json_shapes.h"
#include "messages.h"
#include "multipart.h"
#include "server_core.h"

#include <QJsonArray>

namespace velkari::devserver {

namespace {

constexpr int kDefaultTake = 50;
constexpr int kMaxTake = 100;
// Counted in UTF-16 units, as QString::size() does, so many emoji count as two.
constexpr int kMaxContent = 4000;

// A beforeId of 0 means starting at the newest message; pageOf() refuses 0 as an explicit value,
// so the two cannot be mixed up.
struct Page {
    int take = kDefaultTake;
    qint64 beforeId = 0;
};

// Absent parameters keep the defaults. A take of 500 is quietly cut to 100, while 0, a negative
// number or plain text gives 400.
Page pageOf(const Request &r)
{
    Page p;
    const QString take = r.query.queryItemValue(QStringLiteral("take"));
    const QString before = r.query.queryItemValue(QStringLiteral("beforeId"));
    bool ok = true;
    if (!take.isEmpty()) {
        p.take = take.toInt(&ok);
        if (!ok || p.take < 1)
            throw HttpError{400, msg::kBadPaging};
        p.take = qMin(p.take, kMaxTake);
    }
    if (!before.isEmpty()) {
        p.beforeId = before.toLongLong(&ok);
        if (!ok || p.beforeId < 1)
            throw HttpError{400, msg::kBadPaging};
    }
    return p;
}

// Runs a newest-first query that asked for take + 1 rows; fills the page fields in
// oldest-first order, as the conversation shows them.
void fillPage(QSqlQuery &q, int take, QJsonObject *thread)
{
    QList<QJsonObject> rows;
    while (q.next())
        rows.append(messageJson(q));
    // The extra row only proves that older messages exist. With take 50, 51 rows set hasMore and
    // the oldest is dropped; 50 rows or fewer are all shown.
    const bool hasMore = rows.size() > take;
    if (hasMore)
        rows.removeLast();
    QJsonArray messages;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        messages.append(*it);
    thread->insert(QStringLiteral("messages"), messages);
    thread->insert(QStringLiteral("hasMore"), hasMore);
    // After the trim, rows.last() is the oldest message shown, and the queries ask for ids below
    // the cursor. With take 2 and rows 9, 8, 7, the page shows 8 then 9, nextBeforeId is 8, and
    // the next page starts at 7.
    thread->insert(QStringLiteral("nextBeforeId"),
                   hasMore && !rows.isEmpty() ? QJsonValue(rows.last().value(QStringLiteral("id"))) : QJsonValue());
}

// Counts what the other side sent above my read mark. Without a direct_reads row the mark is 0, so
// everything received is unread. The ids are bound as other, me, me, other, because the message is
// seen from its sender and the mark from its reader.
qint64 directUnread(ServerCore &core, qint64 me, qint64 other)
{
    return core.db
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM messages WHERE sender_id = ? AND receiver_id = ? AND id > "
                           "COALESCE((SELECT last_read_id FROM direct_reads WHERE user_id = ? AND other_id = ?), 0)"),
            {other, me, me, other})
        .toLongLong();
}

// The read mark sits on the membership row, so a non-member joins to nothing and gets 0. My own
// messages are left out.
qint64 groupUnread(ServerCore &core, qint64 me, qint64 groupId)
{
    return core.db
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM messages m JOIN group_members gm ON gm.group_id = m.group_id "
                           "AND gm.user_id = ? WHERE m.group_id = ? AND m.sender_id <> ? AND m.id > gm.last_read_id"),
            {me, groupId, me})
        .toLongLong();
}

// Looks in one direction only, from me to the other, the same direction in which dashboard() lists
// friends.
bool isFriend(ServerCore &core, qint64 me, qint64 other)
{
    return core.db.scalar(QStringLiteral("SELECT 1 FROM friends WHERE user_id = ? AND friend_id = ?"), {me, other})
        .isValid();
}

// Gathers the start screen in one reply. unreadTotal adds up contacts and groups but not friends:
// a friend with messages is already among the contacts and would be counted twice.
Reply dashboard(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    qint64 unreadTotal = 0;
    QJsonArray contacts;
    // The inner query reduces each direct conversation to the other person and its newest message
    // id. CASE picks the side that is not me: for me = 5, a message from 5 to 9 and one from 9 to
    // 5 both fall under 9. Sorting by last_id puts the latest conversation first.
    auto q = core.db.exec(
        QStringLiteral("SELECT %1 FROM (SELECT CASE WHEN sender_id = ? THEN receiver_id ELSE sender_id END AS other, "
                       "MAX(id) AS last_id FROM messages WHERE group_id IS NULL AND (sender_id = ? OR receiver_id = ?) "
                       "GROUP BY other) c JOIN users u ON u.id = c.other ORDER BY c.last_id DESC")
            .arg(userColumns()),
        {me, me, me});
    while (q.next()) {
        QJsonObject u = userJson(q, 0, false);
        const qint64 other = q.value(0).toLongLong();
        const qint64 unread = directUnread(core, me, other);
        unreadTotal += unread;
        u.insert(QStringLiteral("unread"), unread);
        u.insert(QStringLiteral("isFriend"), isFriend(core, me, other));
        contacts.append(u);
    }
    QJsonArray friends;
    q = core.db.exec(QStringLiteral("SELECT %1 FROM friends f JOIN users u ON u.id = f.friend_id WHERE f.user_id = ? "
                                    "ORDER BY COALESCE(u.nickname, u.name) COLLATE NOCASE")
                         .arg(userColumns()),
                     {me});
    while (q.next()) {
        QJsonObject u = userJson(q, 0, false);
        // A friend without any messages still appears here, with 0 unread.
        u.insert(QStringLiteral("unread"), directUnread(core, me, q.value(0).toLongLong()));
        u.insert(QStringLiteral("isFriend"), true);
        friends.append(u);
    }
    QJsonArray groups;
    q = core.db.exec(QStringLiteral("SELECT %1 FROM group_members gm JOIN groups g ON g.id = gm.group_id "
                                    "WHERE gm.user_id = ? ORDER BY g.name COLLATE NOCASE, g.id")
                         .arg(groupColumns()),
                     {me});
    while (q.next()) {
        QJsonObject g = groupJson(q, 0);
        const qint64 unread = groupUnread(core, me, q.value(0).toLongLong());
        unreadTotal += unread;
        g.insert(QStringLiteral("unread"), unread);
        groups.append(g);
    }
    QJsonArray invitations;
    // Expired invitations are filtered out by time and not deleted here. The four invitation
    // columns come first, so groupJson() reads from column 4.
    q = core.db.exec(QStringLiteral("SELECT i.id, i.expires_at, i.created_at, i.inviter_id, %1 FROM invitations i "
                                    "JOIN groups g ON g.id = i.group_id WHERE i.user_id = ? AND i.expires_at > ? "
                                    "ORDER BY i.id DESC")
                         .arg(groupColumns()),
                     {me, ServerCore::nowMs()});
    while (q.next()) {
        QJsonObject inv{{QStringLiteral("id"), q.value(0).toLongLong()},
                        {QStringLiteral("group"), groupJson(q, 4)},
                        {QStringLiteral("expiresAtUtc"), ServerCore::isoUtc(q.value(1).toLongLong())},
                        {QStringLiteral("createdAt"), ServerCore::isoUtc(q.value(2).toLongLong())}};
        // Without an inviter the key is left out altogether, so a reader of this JSON must allow
        // for its absence.
        if (!q.value(3).isNull())
            inv.insert(QStringLiteral("inviter"), userJsonById(core, q.value(3).toLongLong(), false));
        invitations.append(inv);
    }
    return Reply::ok(msg::kOk,
                     QJsonObject{{QStringLiteral("contacts"), contacts},
                                 {QStringLiteral("friends"), friends},
                                 {QStringLiteral("groups"), groups},
                                 {QStringLiteral("invitations"), invitations},
                                 {QStringLiteral("unreadTotal"), unreadTotal}});
}

// Opening a thread does not mark it as read; the unread count stays until markDirectRead() is
// called.
Reply directThread(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 other = core.userIdByCode(r.params.at(0));
    if (other == me)
        throw HttpError{400, msg::kSelfChat};
    const Page page = pageOf(r);
    QJsonObject user = userJsonById(core, other, false);
    user.insert(QStringLiteral("unread"), directUnread(core, me, other));
    user.insert(QStringLiteral("isFriend"), isFriend(core, me, other));
    QJsonObject thread{{QStringLiteral("user"), user}};
    thread.insert(
        QStringLiteral("isBlocked"),
        core.db.scalar(QStringLiteral("SELECT 1 FROM blocks WHERE blocker_id = ? AND blocked_id = ?"), {me, other})
            .isValid());
    thread.insert(QStringLiteral("canMessage"), !core.isBlockedEitherWay(me, other));
    // The two sender and receiver pairs cover both directions of the talk. beforeId is bound twice
    // because 0 switches the cursor off through the first test, and take + 1 fetches the extra row
    // that fillPage() needs.
    auto q = core.db.exec(QStringLiteral("SELECT %1 FROM messages m JOIN users s ON s.id = m.sender_id "
                                         "WHERE m.group_id IS NULL AND ((m.sender_id = ? AND m.receiver_id = ?) OR "
                                         "(m.sender_id = ? AND m.receiver_id = ?)) AND (? = 0 OR m.id < ?) "
                                         "ORDER BY m.id DESC LIMIT ?")
                              .arg(messageColumns()),
                          {me, other, other, me, page.beforeId, page.beforeId, page.take + 1});
    fillPage(q, page.take, &thread);
    return Reply::ok(msg::kOk, thread);
}

Reply groupThread(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 groupId = r.intParam(0);
    // Comes before any group data is read, so the member list, rooms and messages below are built
    // for members only.
    core.requireMember(groupId, me);
    const Page page = pageOf(r);
    QJsonObject group = groupJsonById(core, groupId);
    group.insert(QStringLiteral("unread"), groupUnread(core, me, groupId));
    QJsonArray members;
    // The comparison with owner_id yields 0 for the owner and 1 for the others, which puts the
    // owner first. The rest follow by nickname, or by name where there is no nickname.
    auto q = core.db.exec(QStringLiteral("SELECT %1 FROM group_members gm JOIN users u ON u.id = gm.user_id "
                                         "JOIN groups g ON g.id = gm.group_id WHERE gm.group_id = ? "
                                         "ORDER BY u.id <> g.owner_id, COALESCE(u.nickname, u.name) COLLATE NOCASE")
                              .arg(userColumns()),
                          {groupId});
    while (q.next()) {
        QJsonObject u = userJson(q, 0, false);
        u.insert(QStringLiteral("isFriend"), isFriend(core, me, q.value(0).toLongLong()));
        members.append(u);
    }
    QJsonArray rooms;
    q = core.db.exec(QStringLiteral("SELECT id, name, created_at FROM voice_rooms WHERE group_id = ? ORDER BY id"),
                     {groupId});
    while (q.next())
        rooms.append(roomJson(q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()));
    QJsonObject thread{
        {QStringLiteral("group"), group}, {QStringLiteral("members"), members}, {QStringLiteral("voiceRooms"), rooms}};
    q = core.db.exec(QStringLiteral("SELECT %1 FROM messages m JOIN users s ON s.id = m.sender_id "
                                    "WHERE m.group_id = ? AND (? = 0 OR m.id < ?) ORDER BY m.id DESC LIMIT ?")
                         .arg(messageColumns()),
                     {groupId, page.beforeId, page.beforeId, page.take + 1});
    fillPage(q, page.take, &thread);
    return Reply::ok(msg::kOk, thread);
}

// A missing, unusable or negative value gives 400. Zero is accepted and, through MAX in both
// callers, leaves an existing mark where it was.
qint64 lastMessageIdOf(const Request &r)
{
    const auto id = jsonInt(r.jsonBody(), QStringLiteral("lastMessageId"));
    if (!id || *id < 0)
        throw HttpError{400, msg::kBadField.arg(QStringLiteral("lastMessageId"))};
    return *id;
}

// Measures the mark against messages received from the other person, the same set that
// directUnread() counts.
Reply markDirectRead(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 other = core.userIdByCode(r.params.at(0));
    const qint64 last = lastMessageIdOf(r);
    // Never past the newest message that exists: a large number cannot pre-read the future.
    const qint64 newest
        = core.db
              .scalar(
                  QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM messages WHERE sender_id = ? AND receiver_id = ?"),
                  {other, me})
              .toLongLong();
    // The first call inserts the mark and later ones can only raise it. With a mark of 40 and a
    // newest message of 55, a request for 25 leaves 40 and a request for 900 gives 55.
    core.db.exec(QStringLiteral("INSERT INTO direct_reads (user_id, other_id, last_read_id) VALUES (?, ?, ?) "
                                "ON CONFLICT (user_id, other_id) DO UPDATE SET last_read_id = "
                                "MAX(last_read_id, excluded.last_read_id)"),
                 {me, other, qMin(last, newest)});
    return Reply::ok(msg::kMarkedRead);
}

Reply markGroupRead(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const qint64 groupId = r.intParam(0);
    core.requireMember(groupId, me);
    const qint64 last = lastMessageIdOf(r);
    // Caps the mark as in the direct case, but over all messages of the group, my own included.
    const qint64 newest
        = core.db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM messages WHERE group_id = ?"), {groupId})
              .toLongLong();
    // A plain UPDATE is enough, since requireMember() came first and the mark is a column of the
    // membership row. MAX keeps a late request with an older id from moving it back.
    core.db.exec(QStringLiteral(
                     "UPDATE group_members SET last_read_id = MAX(last_read_id, ?) WHERE group_id = ? AND user_id = ?"),
                 {qMin(last, newest), groupId, me});
    return Reply::ok(msg::kMarkedRead);
}

// Text takes precedence over an attachment. Up to 120 characters it stays whole; 121 or more
// become the first 117 plus three dots, again 120. A message without text shows a photo label or
// the file name.
QString previewOf(const QString &content, const QString &fileType, const QString &fileName)
{
    if (!content.isEmpty())
        return content.size() > 120 ? content.left(117) + QStringLiteral("...") : content;
    if (fileType == QLatin1String("image"))
        return QStringLiteral("Fotoğraf");
    return fileName.isEmpty() ? QString() : QStringLiteral("Dosya: ") + fileName;
}

// Builds one event from the stored message and sends it to each receiver. A groupId above 0
// selects the group form, where receiverId is ignored and the receivers come from the member list.
void notifyMessage(ServerCore &core, const QJsonObject &message, qint64 senderId, qint64 receiverId, qint64 groupId)
{
    const qint64 id = message.value(QStringLiteral("id")).toInteger();
    const QString senderCode = core.codeOf(senderId);
    const QString senderName = core.displayNameOf(senderId);
    const QString preview = previewOf(message.value(QStringLiteral("content")).toString(),
                                      message.value(QStringLiteral("fileType")).toString(),
                                      message.value(QStringLiteral("originalFileName")).toString());
    // changeId is derived from the message id, so message 42 gives message:42 for every receiver.
    QJsonObject change{{QStringLiteral("eventType"), QStringLiteral("message.created")},
                       {QStringLiteral("changeId"), QStringLiteral("message:%1").arg(id)},
                       {QStringLiteral("messageId"), id},
                       {QStringLiteral("senderId"), senderId},
                       {QStringLiteral("senderCode"), senderCode},
                       {QStringLiteral("senderName"), senderName},
                       {QStringLiteral("preview"), preview}};
    QList<qint64> receivers;
    if (groupId > 0) {
        const QString groupName
            = core.db.scalar(QStringLiteral("SELECT name FROM groups WHERE id = ?"), {groupId}).toString();
        change.insert(QStringLiteral("conversationKind"), QStringLiteral("group"));
        change.insert(QStringLiteral("conversationKey"), QStringLiteral("group:%1").arg(groupId));
        change.insert(QStringLiteral("groupId"), groupId);
        change.insert(QStringLiteral("groupName"), groupName);
        change.insert(QStringLiteral("notificationTitle"), groupName);
        change.insert(QStringLiteral("notificationBody"), senderName + QStringLiteral(": ") + preview);
        for (const qint64 member : core.memberIds(groupId)) {
            // The sender gets the message as the reply to the request and needs no notification.
            if (member != senderId)
                receivers.append(member);
        }
    } else {
        change.insert(QStringLiteral("conversationKind"), QStringLiteral("direct"));
        // Uses the sender's code, because the receiver knows the conversation by the person at the
        // other end.
        change.insert(QStringLiteral("conversationKey"), QStringLiteral("direct:%1").arg(senderCode));
        // Explicit nulls give direct and group events the same set of keys.
        change.insert(QStringLiteral("groupId"), QJsonValue());
        change.insert(QStringLiteral("groupName"), QJsonValue());
        change.insert(QStringLiteral("notificationTitle"), senderName);
        change.insert(QStringLiteral("notificationBody"), preview);
        receivers.append(receiverId);
    }
    for (const qint64 receiver : receivers) {
        // Overwrites the previous receiver's id; the other fields are the same for everyone.
        change.insert(QStringLiteral("receiverId"), receiver);
        core.hub->sendToUser(receiver, QStringLiteral("NewMessageNotification"), QJsonArray{change});
    }
}

// Checks the form, the target and the right to write there before storing a file, so a refused
// message leaves nothing on disk. Then come the insert, the read-back and the notification, each
// of which needs the step before it.
Reply sendMessage(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const FormData form = core.readForm(r);
    const QString receiverCode = form.text(QStringLiteral("ReceiverCode")).value_or(QString()).trimmed();
    const QString groupText = form.text(QStringLiteral("GroupId")).value_or(QString()).trimmed();
    const QString content = form.text(QStringLiteral("Content")).value_or(QString()).trimmed();
    const FormPart *file = form.file(QStringLiteral("Attachment"));
    // Equal emptiness means that both targets were given or neither was; exactly one must be set.
    if (receiverCode.isEmpty() == groupText.isEmpty())
        throw HttpError{400, msg::kNoTarget};
    // An attachment of zero bytes counts as none: alone it is refused, and beside text the message
    // goes out without it.
    if (content.isEmpty() && (!file || file->data.isEmpty()))
        throw HttpError{400, msg::kEmptyMessage};
    if (content.size() > kMaxContent)
        throw HttpError{400, msg::kMessageTooLong};
    // Zero means that this kind of target is not used; the insert turns it into NULL.
    qint64 receiverId = 0;
    qint64 groupId = 0;
    if (!receiverCode.isEmpty()) {
        receiverId = core.userIdByCode(receiverCode);
        if (receiverId == me)
            throw HttpError{400, msg::kSelfChat};
        if (core.isBlockedEitherWay(me, receiverId))
            throw HttpError{403, msg::kBlockedChat};
    } else {
        bool ok = false;
        groupId = groupText.toLongLong(&ok);
        if (!ok || groupId < 1)
            throw HttpError{400, msg::kBadField.arg(QStringLiteral("GroupId"))};
        core.requireMember(groupId, me);
    }
    // Stays empty when there is no attachment. The insert tests storedName to decide whether the
    // five file columns hold values or NULL.
    StoredUpload stored;
    QString originalName;
    if (file && !file->data.isEmpty()) {
        stored = core.storeUpload(*file);
        originalName = FileStore::cleanFileName(file->fileName.value_or(QString()));
    }
    qint64 id = 0;
    // The file is already stored before its row exists. If the insert throws, no row would ever
    // name the file, so it is removed and the same exception passes on.
    try {
        id = core.db.insert(
            QStringLiteral("INSERT INTO messages (sender_id, receiver_id, group_id, content, stored_file, "
                           "original_file_name, content_type, file_size, file_type, sent_at) VALUES (?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?)"),
            {me, receiverId ? QVariant(receiverId) : QVariant(), groupId ? QVariant(groupId) : QVariant(),
             content.isEmpty() ? QVariant() : QVariant(content),
             stored.storedName.isEmpty() ? QVariant() : QVariant(stored.storedName),
             stored.storedName.isEmpty() ? QVariant() : QVariant(originalName),
             stored.storedName.isEmpty() ? QVariant() : QVariant(stored.contentType),
             stored.storedName.isEmpty() ? QVariant() : QVariant(stored.size),
             stored.storedName.isEmpty() ? QVariant() : QVariant(stored.fileType), ServerCore::nowMs()});
    } catch (...) {
        if (!stored.storedName.isEmpty())
            core.files.remove(stored.storedName);
        throw;
    }
    // Read back from the database, so the sender's reply and the notification both describe the
    // row as stored.
    const QJsonObject message = messageJsonById(core, id);
    notifyMessage(core, message, me, receiverId, groupId);
    return Reply::ok(msg::kSent, message);
}

// What the delete and download handlers need to know of a message. NULL ids arrive as 0, so
// groupId 0 marks a direct message.
struct MessageAccess {
    qint64 senderId = 0;
    qint64 receiverId = 0;
    qint64 groupId = 0;
    QString storedFile;
    QString originalName;
    QString contentType;
    QString fileType;
};

// The message if the signed-in user may see it; 404 otherwise, so ids reveal nothing.
MessageAccess visibleMessage(ServerCore &core, const Request &r)
{
    auto q = core.db.exec(QStringLiteral("SELECT sender_id, receiver_id, group_id, stored_file, original_file_name, "
                                         "content_type, file_type FROM messages WHERE id = ?"),
                          {r.intParam(0)});
    if (!q.next())
        throw HttpError{404, msg::kMessageNotFound};
    // Filled by position: the order of the SELECT columns and of the struct's fields must change
    // together.
    MessageAccess m{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toString(),
                    q.value(4).toString(),   q.value(5).toString(),   q.value(6).toString()};
    const qint64 me = r.me().id;
    // In a group only membership counts, so a sender who has left can no longer see or delete
    // their own message there. In a direct talk either end may see it.
    const bool allowed = m.groupId > 0 ? core.isMember(m.groupId, me) : (m.senderId == me || m.receiverId == me);
    if (!allowed)
        throw HttpError{404, msg::kMessageNotFound};
    return m;
}

// Refuses in two stages: a message the user may not see gives 404, one they see but may not delete
// gives 403.
Reply deleteMessage(ServerCore &core, Request &r)
{
    const qint64 me = r.me().id;
    const MessageAccess m = visibleMessage(core, r);
    // A group's owner may delete anyone's message in it. In a direct talk this stays false, so
    // only the sender can delete.
    const bool owner = m.groupId > 0
        && core.db.scalar(QStringLiteral("SELECT 1 FROM groups WHERE id = ? AND owner_id = ?"), {m.groupId, me})
               .isValid();
    if (m.senderId != me && !owner)
        throw HttpError{403, msg::kForbidden};
    // The row goes before the file, so a failed DELETE does not leave a message pointing at a
    // missing attachment.
    core.db.exec(QStringLiteral("DELETE FROM messages WHERE id = ?"), {r.intParam(0)});
    if (!m.storedFile.isEmpty())
        core.files.remove(m.storedFile);
    // Starts from everyone in the conversation and then drops the caller: for a message from 5 to
    // 9 deleted by 5, only 9 is told to refresh.
    QList<qint64> others = m.groupId > 0 ? core.memberIds(m.groupId) : QList<qint64>{m.senderId, m.receiverId};
    others.removeAll(me);
    core.requestRefresh(others, QStringLiteral("message-deleted"), m.groupId);
    return Reply::ok(msg::kDeleted);
}

// Serves both the download and the media route, with inlineMedia telling them apart.
Reply attachment(ServerCore &core, Request &r, bool inlineMedia)
{
    const MessageAccess m = visibleMessage(core, r);
    // Only images are shown inline; a document requested as media gets 404 but can still be
    // downloaded.
    if (m.storedFile.isEmpty() || (inlineMedia && m.fileType != QLatin1String("image")))
        throw HttpError{404, msg::kFileNotFound};
    bool ok = false;
    Reply reply;
    reply.body = core.files.read(m.storedFile, &ok);
    if (!ok)
        throw HttpError{404, msg::kFileNotFound};
    // A download is sent as plain bytes whatever type was stored, so the browser saves it instead
    // of displaying it. Only inline images carry their stored type.
    reply.contentType = inlineMedia ? m.contentType.toLatin1() : QByteArray("application/octet-stream");
    // The filename* form takes percent-encoded UTF-8, which keeps names outside ASCII intact in
    // the header: ağ.png becomes a%C4%9F.png.
    const QByteArray encoded = QUrl::toPercentEncoding(m.originalName);
    reply.headers.append(
        {"Content-Disposition", (inlineMedia ? "inline" : "attachment") + QByteArray("; filename*=UTF-8''") + encoded});
    return reply;
}

} // namespace

// Lets other server code post a direct message without a request or a file. Returns the new id, or
// 0 when the message is refused, so a caller must test the result instead of expecting an
// HttpError for these cases.
qint64 postTextMessage(ServerCore &core, qint64 senderId, qint64 receiverId, const QString &content)
{
    const QString text = content.trimmed();
    // The same limits as in sendMessage(): blank or overlong text, writing to oneself, or a block
    // in either direction.
    if (text.isEmpty() || text.size() > kMaxContent || senderId == receiverId
        || core.isBlockedEitherWay(senderId, receiverId))
        return 0;
    const qint64 id
        = core.db.insert(QStringLiteral("INSERT INTO messages (sender_id, receiver_id, content, sent_at) VALUES (?, ?, "
                                        "?, ?)"),
                         {senderId, receiverId, text, ServerCore::nowMs()});
    // The final 0 is the groupId and selects the direct form of the notification.
    notifyMessage(core, messageJsonById(core, id), senderId, receiverId, 0);
    return id;
}

// The handlers capture core by reference, so it must outlive them. Access::Signed only requires a
// signed-in user; membership, blocks and ownership are checked inside the handlers.
void registerChatRoutes(ServerCore &core)
{
    auto &rt = core.router;
    rt.add("GET chats", Access::Signed, [&core](Request &r) { return dashboard(core, r); });
    rt.add("GET chats/direct/{code}", Access::Signed, [&core](Request &r) { return directThread(core, r); });
    rt.add("POST chats/direct/{code}/read", Access::Signed, [&core](Request &r) { return markDirectRead(core, r); });
    rt.add("GET chats/groups/{id}", Access::Signed, [&core](Request &r) { return groupThread(core, r); });
    rt.add("POST chats/groups/{id}/read", Access::Signed, [&core](Request &r) { return markGroupRead(core, r); });
    rt.add("POST messages", Access::Signed, [&core](Request &r) { return sendMessage(core, r); });
    rt.add("DELETE messages/{id}", Access::Signed, [&core](Request &r) { return deleteMessage(core, r); });
    rt.add("GET messages/{id}/download", Access::Signed, [&core](Request &r) { return attachment(core, r, false); });
    rt.add("GET messages/{id}/media", Access::Signed, [&core](Request &r) { return attachment(core, r, true); });
}

} // namespace velkari::devserver
