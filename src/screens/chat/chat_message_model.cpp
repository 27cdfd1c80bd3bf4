/*
 * Presents chat messages as roles for a view and works out where the unread separator belongs. The
 * static helpers compute on plain message lists, so a caller can pick the separator's id first and
 * then pass it to setUnreadSeparatorId(). The separator is not part of a message: roleData()
 * compares each id with the one stored, and the setter itself announces the rows concerned.
 */
#include "chat_message_model.h"

namespace velkari {

namespace {
// An invalid time gives an empty text. A message sent at 22:30 UTC reads "01:30" where local time
// is UTC+3.
QString timeText(const QDateTime &sentAt)
{
    return sentAt.isValid() ? sentAt.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

QString senderLabel(const ChatMessage &message)
{
    const auto sender = message.sender();
    return sender ? sender->label() : QString();
}
} // namespace

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"}, {ContentRole, "content"},         {TimeTextRole, "timeText"},
        {SenderIdRole, "senderId"},   {SenderLabelRole, "senderLabel"}, {IsImageRole, "isImage"},
        {MediaUrlRole, "mediaUrl"},   {DownloadUrlRole, "downloadUrl"}, {HasAttachmentRole, "hasAttachment"},
        {FileLabelRole, "fileLabel"}, {MessageRole, "message"},         {UnreadSeparatorRole, "unreadSeparator"},
    };
}

// A name or type that is present but empty is passed over like a missing one.
QString ChatMessageModel::fileLabel(const ChatMessage &message)
{
    if (const auto name = message.originalFileName(); name && !name->isEmpty())
        return *name;
    if (const auto type = message.fileType(); type && !type->isEmpty())
        return *type;
    return QStringLiteral("Dosya eki");
}

qint64 ChatMessageModel::largestIncomingId(const QList<ChatMessage> &messages, qint64 userId)
{
    qint64 largest = 0;
    for (const ChatMessage &message : messages)
        if (message.senderId() != userId)
            largest = std::max(largest, message.id());
    return largest;
}

// Walks from the newest message back, counting only those of others. With ids 1 to 5, where 4 is
// the user's own, and unread 2: 5 counts as one, 4 is skipped, 3 counts as two and is returned.
// With unread 9 the count runs out and the result is 1.
qint64 ChatMessageModel::firstUnreadId(const QList<ChatMessage> &messages, qint64 userId, qint64 unread)
{
    if (unread <= 0 || messages.isEmpty())
        return 0;
    qint64 seen = 0;
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->senderId() != userId && ++seen == unread)
            return it->id();
    }
    return messages.first().id();
}

void ChatMessageModel::setUnreadSeparatorId(qint64 id)
{
    if (id == m_unreadSeparatorId)
        return;
    const qint64 before = m_unreadSeparatorId;
    // Stored before the rows are announced, because views answer dataChanged by reading the role
    // again and must find the new id.
    m_unreadSeparatorId = id;
    announceSeparatorAt(before);
    announceSeparatorAt(id);
    emit unreadSeparatorIdChanged();
}

void ChatMessageModel::announceSeparatorAt(qint64 id)
{
    // An id of 0 or one without a row has nothing to announce; the separator id is kept all the
    // same.
    const int row = id != 0 ? rowOf(id) : -1;
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {UnreadSeparatorRole});
}

qint64 ChatMessageModel::idAt(int row) const
{
    return row >= 0 && row < rowCount() ? at(row).id() : 0;
}

QList<int> ChatMessageModel::changedRoles(const ChatMessage &before, const ChatMessage &after) const
{
    if (before == after)
        return {};
    QList<int> roles;
    // Relies on the enum order: the roles from ContentRole to FileLabelRole must stay contiguous.
    // The id is left out as the key, and the separator because it depends on the model and not on
    // the message.
    for (int role = ContentRole; role <= FileLabelRole; ++role)
        if (roleData(before, role) != roleData(after, role))
            roles.append(role);
    // Added for every difference, even one that no single role shows, since this role hands out
    // the whole message.
    roles.append(MessageRole);
    return roles;
}

QVariant ChatMessageModel::roleData(const ChatMessage &message, int role) const
{
    switch (role) {
    case MessageIdRole:
        return message.id();
    case ContentRole:
        return message.content().value_or(QString());
    case TimeTextRole:
        return timeText(message.sentAt());
    case SenderIdRole:
        return message.senderId();
    case SenderLabelRole:
        return senderLabel(message);
    case IsImageRole:
        return message.isImage();
    case MediaUrlRole:
        return message.mediaUrl().value_or(QString());
    case DownloadUrlRole:
        return message.downloadUrl().value_or(QString());
    case HasAttachmentRole:
        // Presence decides here, not content: one of the two addresses is enough.
        return message.mediaUrl().has_value() || message.downloadUrl().has_value();
    case FileLabelRole:
        return fileLabel(message);
    case MessageRole:
        return QVariant::fromValue(message);
    case UnreadSeparatorRole:
        // The test for 0 keeps "no separator" from matching a message whose id is 0.
        return m_unreadSeparatorId != 0 && message.id() == m_unreadSeparatorId;
    default:
        return {};
    }
}

} // namespace velkari
