/*
 * Reads chat messages from JSON, writes them back and lets messages of one sender share a single
 * user record. The two fromJson overloads lead to one template read, which builds each message
 * with its own sender. shareSenders is a separate pass over a finished list, so a caller that
 * wants sharing runs it after the messages have been read.
 */
#include "chat_message.h"

#include "json_tree.h"
#include "record_support.h"

#include <algorithm>

namespace velkari {

using namespace Qt::StringLiterals;

ChatMessage ChatMessage::fromJson(const QJsonValue &value)
{
    return read(value);
}

ChatMessage ChatMessage::fromJson(const JsonNode &value)
{
    return read(value);
}

template <typename Value> ChatMessage ChatMessage::read(const Value &value)
{
    const auto map = asMap(value);
    ChatMessage m;
    m.m_id = intOf(pick(map, "id"_L1, "Id"_L1));
    m.m_content = stringOf(pick(map, "content"_L1, "Content"_L1));
    // The clock is read only when the date is missing: reading it costs a time zone lookup.
    const std::optional<QDateTime> sentAt = dateOf(pick(map, "sentAt"_L1, "SentAt"_L1));
    // The fallback is the local time of reading, so two reads of the same undated message give
    // different times.
    m.m_sentAt = sentAt ? *sentAt : QDateTime::currentDateTime();
    m.m_senderId = intOf(pick(map, "senderId"_L1, "SenderId"_L1));
    const auto sender = pick(map, "sender"_L1, "Sender"_L1);
    // Without this test a null would still be turned into an AppUser, and the message would seem
    // to have a sender. The sender's id is read separately above and is kept either way.
    if (!sender.isNull())
        m.m_sender = AppUser::fromJson(sender);
    m.m_fileType = stringOf(pick(map, "fileType"_L1, "FileType"_L1));
    m.m_originalFileName = stringOf(pick(map, "originalFileName"_L1, "OriginalFileName"_L1));
    m.m_mediaUrl = stringOf(pick(map, "mediaUrl"_L1, "MediaUrl"_L1));
    m.m_downloadUrl = stringOf(pick(map, "downloadUrl"_L1, "DownloadUrl"_L1));
    return m;
}

QJsonObject ChatMessage::toJson() const
{
    // Both branches of the sender's conditional are wrapped in QJsonValue because an object and
    // the Null constant have no common type.
    return QJsonObject{{u"id"_s, m_id},
                       {u"content"_s, detail::jsonOf(m_content)},
                       {u"sentAt"_s, isoUtc(m_sentAt)},
                       {u"senderId"_s, m_senderId},
                       {u"sender"_s, m_sender ? QJsonValue(m_sender->toJson()) : QJsonValue(QJsonValue::Null)},
                       {u"fileType"_s, detail::jsonOf(m_fileType)},
                       {u"originalFileName"_s, detail::jsonOf(m_originalFileName)},
                       {u"mediaUrl"_s, detail::jsonOf(m_mediaUrl)},
                       {u"downloadUrl"_s, detail::jsonOf(m_downloadUrl)}};
}

void ChatMessage::shareSenders(QList<ChatMessage> &messages)
{
    // Holds the first record met for each distinct sender. For senders A, B, A it ends as A, B,
    // and the third message takes over the first one's record, so its own copy can be released.
    QList<SharedRecord<AppUser>> seen;
    for (ChatMessage &message : messages) {
        if (!message.m_sender)
            continue;
        // A linear search: the cost grows with the number of messages times the number of distinct
        // senders.
        const auto same = std::find(seen.cbegin(), seen.cend(), message.m_sender);
        if (same != seen.cend())
            message.m_sender = *same;
        else
            seen.append(message.m_sender);
    }
}

bool ChatMessage::isImage() const
{
    // Case is ignored, so "Image" counts as well; a message without a file type compares as empty
    // text and is no image.
    return m_fileType.value_or(QString()).toLower() == u"image"_s;
}

QVariant ChatMessage::contentValue() const
{
    return detail::variantOf(m_content);
}
QVariant ChatMessage::senderValue() const
{
    // Passes on what sender() returns, not the SharedRecord member that holds the user.
    return detail::variantOf(sender());
}
QVariant ChatMessage::fileTypeValue() const
{
    return detail::variantOf(m_fileType);
}
QVariant ChatMessage::originalFileNameValue() const
{
    return detail::variantOf(m_originalFileName);
}
QVariant ChatMessage::mediaUrlValue() const
{
    return detail::variantOf(m_mediaUrl);
}
QVariant ChatMessage::downloadUrlValue() const
{
    return detail::variantOf(m_downloadUrl);
}

} // namespace velkari
