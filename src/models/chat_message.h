#pragma once
// One message of a direct or group conversation.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

#include "app_user.h"
#include "shared_record.h"

namespace velkari {

class JsonNode;

class ChatMessage {
    Q_GADGET
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QVariant content READ contentValue CONSTANT)
    Q_PROPERTY(QDateTime sentAt READ sentAt CONSTANT)
    Q_PROPERTY(qint64 senderId READ senderId CONSTANT)
    Q_PROPERTY(QVariant sender READ senderValue CONSTANT)
    Q_PROPERTY(QVariant fileType READ fileTypeValue CONSTANT)
    Q_PROPERTY(QVariant originalFileName READ originalFileNameValue CONSTANT)
    Q_PROPERTY(QVariant mediaUrl READ mediaUrlValue CONSTANT)
    Q_PROPERTY(QVariant downloadUrl READ downloadUrlValue CONSTANT)
    Q_PROPERTY(bool isImage READ isImage CONSTANT)

public:
    ChatMessage() = default;
    // A message without a readable "sentAt" is stamped with the reading time.
    static ChatMessage fromJson(const QJsonValue &value);
    static ChatMessage fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    std::optional<QString> content() const { return m_content; }
    QDateTime sentAt() const { return m_sentAt; }
    qint64 senderId() const { return m_senderId; }
    std::optional<AppUser> sender() const { return m_sender ? std::optional<AppUser>(*m_sender) : std::nullopt; }
    std::optional<QString> fileType() const { return m_fileType; }
    std::optional<QString> originalFileName() const { return m_originalFileName; }
    std::optional<QString> mediaUrl() const { return m_mediaUrl; }
    std::optional<QString> downloadUrl() const { return m_downloadUrl; }
    bool isImage() const;

    // Makes the messages of one sender hold one copy of that sender: a page
    // names the same one or two people on every message.
    static void shareSenders(QList<ChatMessage> &messages);

    friend bool operator==(const ChatMessage &, const ChatMessage &) = default;

private:
    template <typename Value> static ChatMessage read(const Value &value);
    QVariant contentValue() const;
    QVariant senderValue() const;
    QVariant fileTypeValue() const;
    QVariant originalFileNameValue() const;
    QVariant mediaUrlValue() const;
    QVariant downloadUrlValue() const;

    qint64 m_id = 0;
    std::optional<QString> m_content;
    QDateTime m_sentAt;
    qint64 m_senderId = 0;
    SharedRecord<AppUser> m_sender; // empty: the message names no sender
    std::optional<QString> m_fileType;
    std::optional<QString> m_originalFileName;
    std::optional<QString> m_mediaUrl;
    std::optional<QString> m_downloadUrl;
};

} // namespace velkari

Q_DECLARE_METATYPE(velkari::ChatMessage)
