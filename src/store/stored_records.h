#pragma once
// What the local store keeps, and how each becomes the bytes it seals: the
// records' own JSON, so a stored record reads back as the server's did.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

#include "models/models.h"

namespace velkari {

// The newest page of one conversation as last shown.
struct StoredConversation {
    QString key; // "direct/<code>", "group/<id>"
    QVariant thread; // the DirectThread or GroupThread it came with (its messages are not used)
    QList<ChatMessage> messages; // oldest first
    bool hasMore = false;
    std::optional<qint64> nextBeforeId;
};

// The last message a conversation's row shows, as the screens describe it.
struct StoredPreview {
    QString key;
    QJsonObject preview;
};

QByteArray encodeDashboard(const ChatDashboard &dashboard);
std::optional<ChatDashboard> decodeDashboard(const QByteArray &bytes);
QByteArray encodeConversation(const StoredConversation &conversation);
std::optional<StoredConversation> decodeConversation(const QByteArray &bytes);
QByteArray encodePreview(const StoredPreview &preview);
std::optional<StoredPreview> decodePreview(const QByteArray &bytes);

} // namespace velkari
