/*
 * Builds JSON objects for users, groups, messages and rooms from database rows. The column
 * functions fix the order of a SELECT list and the matching JSON functions read it back by
 * position, so each pair must change together. The ById functions join the two halves: they run
 * the query, step to the row and convert it, or return an empty object when there is none. A
 * message row carries its sender's user columns at the end, so messageJson hands that part to
 * userJson.
 */
#include "json_shapes.h"

#include "server_core.h"

#include <QVariant>

namespace velkari::devserver {

namespace {
// Missing and empty text both become JSON null, so a reader of the object has one case to test
// instead of two.
QJsonValue textOrNull(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString());
}
} // namespace

// The order is a contract with userJson, which reads code at offset + 1 and photo_file at offset +
// 9. A column added in the middle shifts everything after it; one added at all also changes
// kUserColumnCount.
QString userColumns(const QString &a)
{
    return QStringLiteral("%1.id, %1.code, %1.name, %1.nickname, %1.gender, %1.age, %1.email, %1.role, "
                          "%1.is_banned, %1.photo_file")
        .arg(a);
}

// The offset o lets the same code read users placed anywhere in a row: 0 for a plain user query,
// 11 inside a message row, where the code is then at 12.
QJsonObject userJson(const QSqlQuery &q, int o, bool withPrivate)
{
    const QString code = q.value(o + 1).toString();
    const QString name = q.value(o + 2).toString();
    const QString nickname = q.value(o + 3).toString();
    QJsonObject u;
    u.insert(QStringLiteral("id"), q.value(o).toLongLong());
    u.insert(QStringLiteral("velkariCode"), code);
    u.insert(QStringLiteral("name"), name);
    u.insert(QStringLiteral("nickname"), textOrNull(q.value(o + 3)));
    // Falls back to the name when the nickname is null or empty, so the two need no separate
    // checks.
    u.insert(QStringLiteral("displayName"), nickname.isEmpty() ? name : nickname);
    u.insert(QStringLiteral("gender"), textOrNull(q.value(o + 4)));
    // toInt would turn a null age into 0, so null is tested first and passed on as JSON null.
    u.insert(QStringLiteral("age"), q.value(o + 5).isNull() ? QJsonValue() : QJsonValue(q.value(o + 5).toInt()));
    if (withPrivate)
        u.insert(QStringLiteral("email"), q.value(o + 6).toString());
    u.insert(QStringLiteral("role"), textOrNull(q.value(o + 7)));
    u.insert(QStringLiteral("isBanned"), q.value(o + 8).toBool());
    // The stored file name only decides whether there is a photo. The path is relative and built
    // from the code, so the file name itself is not sent.
    u.insert(QStringLiteral("photoUrl"),
             q.value(o + 9).toString().isEmpty() ? QJsonValue()
                                                 : QJsonValue(QStringLiteral("users/%1/photo").arg(code)));
    // The row holds neither of these two values, so both keys start with a fixed default.
    u.insert(QStringLiteral("unread"), 0);
    u.insert(QStringLiteral("isFriend"), false);
    return u;
}

QJsonObject userJsonById(ServerCore &core, qint64 id, bool withPrivate)
{
    auto q = core.db.exec(QStringLiteral("SELECT %1 FROM users u WHERE u.id = ?").arg(userColumns()), {id});
    // next() must succeed before a value is read, since a new query stands before its first row.
    return q.next() ? userJson(q, 0, withPrivate) : QJsonObject();
}

QString groupColumns(const QString &a)
{
    return QStringLiteral("%1.id, %1.name, %1.owner_id, %1.photo_file, %1.created_at").arg(a);
}

// Reads the five columns of groupColumns in order, starting at o. As with users, the photo path
// comes from the id and not from the stored name.
QJsonObject groupJson(const QSqlQuery &q, int o)
{
    const qint64 id = q.value(o).toLongLong();
    const bool hasPhoto = !q.value(o + 3).toString().isEmpty();
    QJsonObject g;
    g.insert(QStringLiteral("id"), id);
    g.insert(QStringLiteral("name"), q.value(o + 1).toString());
    g.insert(QStringLiteral("ownerId"), q.value(o + 2).toLongLong());
    g.insert(QStringLiteral("photoUrl"),
             hasPhoto ? QJsonValue(QStringLiteral("groups/%1/photo").arg(id)) : QJsonValue());
    g.insert(QStringLiteral("hasPhoto"), hasPhoto);
    g.insert(QStringLiteral("createdAt"), ServerCore::isoUtc(q.value(o + 4).toLongLong()));
    g.insert(QStringLiteral("unread"), 0);
    return g;
}

QJsonObject groupJsonById(ServerCore &core, qint64 id)
{
    auto q = core.db.exec(QStringLiteral("SELECT %1 FROM groups g WHERE g.id = ?").arg(groupColumns()), {id});
    return q.next() ? groupJson(q, 0) : QJsonObject();
}

// Takes places 0 to 10 for the message itself, so the sender starts at 11. A new message column
// must move that offset in messageJson too.
QString messageColumns()
{
    return QStringLiteral("m.id, m.sender_id, m.receiver_id, m.group_id, m.content, m.stored_file, "
                          "m.original_file_name, m.content_type, m.file_size, m.file_type, m.sent_at, ")
        + userColumns(QStringLiteral("s"));
}

QJsonObject messageJson(const QSqlQuery &q)
{
    const qint64 id = q.value(0).toLongLong();
    // The stored file decides whether there is an attachment. Without one, all file fields become
    // null, even if the row has a type or a size.
    const bool hasFile = !q.value(5).toString().isEmpty();
    const bool image = hasFile && q.value(9).toString() == QLatin1String("image");
    QJsonObject m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("content"), textOrNull(q.value(4)));
    m.insert(QStringLiteral("sentAt"), ServerCore::isoUtc(q.value(10).toLongLong()));
    m.insert(QStringLiteral("senderId"), q.value(1).toLongLong());
    m.insert(QStringLiteral("sender"), userJson(q, 11, false));
    // Null is kept apart from 0: toLongLong would give 0 for a message without a receiver, which
    // reads like an id. The same holds for groupId.
    m.insert(QStringLiteral("receiverId"), q.value(2).isNull() ? QJsonValue() : QJsonValue(q.value(2).toLongLong()));
    m.insert(QStringLiteral("groupId"), q.value(3).isNull() ? QJsonValue() : QJsonValue(q.value(3).toLongLong()));
    m.insert(QStringLiteral("fileType"), hasFile ? textOrNull(q.value(9)) : QJsonValue());
    m.insert(QStringLiteral("originalFileName"), hasFile ? textOrNull(q.value(6)) : QJsonValue());
    m.insert(QStringLiteral("contentType"), hasFile ? textOrNull(q.value(7)) : QJsonValue());
    m.insert(QStringLiteral("fileSize"), hasFile ? QJsonValue(q.value(8).toLongLong()) : QJsonValue());
    // For message 7, an image gets both "messages/7/media" and "messages/7/download", any other
    // file only the download path, and plain text neither.
    m.insert(QStringLiteral("mediaUrl"),
             image ? QJsonValue(QStringLiteral("messages/%1/media").arg(id)) : QJsonValue());
    m.insert(QStringLiteral("downloadUrl"),
             hasFile ? QJsonValue(QStringLiteral("messages/%1/download").arg(id)) : QJsonValue());
    return m;
}

QJsonObject messageJsonById(ServerCore &core, qint64 id)
{
    // The inner join needs the sender's row: a message whose sender is not in users gives an empty
    // object, just like an unknown id.
    auto q = core.db.exec(QStringLiteral("SELECT %1 FROM messages m JOIN users s ON s.id = m.sender_id WHERE m.id = ?")
                              .arg(messageColumns()),
                          {id});
    return q.next() ? messageJson(q) : QJsonObject();
}

QJsonObject roomJson(qint64 id, const QString &name, qint64 createdAtMs)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("createdAt"), ServerCore::isoUtc(createdAtMs)}};
}

} // namespace velkari::devserver
