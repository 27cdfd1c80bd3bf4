#include "chat_message_model.h"

namespace velkari {

namespace {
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
        {FileLabelRole, "fileLabel"}, {MessageRole, "message"},
    };
}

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

qint64 ChatMessageModel::idAt(int row) const
{
    return row >= 0 && row < rowCount() ? at(row).id() : 0;
}

QList<int> ChatMessageModel::changedRoles(const ChatMessage &before, const ChatMessage &after) const
{
    if (before == after)
        return {};
    QList<int> roles;
    for (int role = ContentRole; role <= FileLabelRole; ++role)
        if (roleData(before, role) != roleData(after, role))
            roles.append(role);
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
        return message.mediaUrl().has_value() || message.downloadUrl().has_value();
    case FileLabelRole:
        return fileLabel(message);
    case MessageRole:
        return QVariant::fromValue(message);
    default:
        return {};
    }
}

} // namespace velkari
