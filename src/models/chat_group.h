/*
 * Three small value records without setters, each filled by its own fromJson and readable from QML
 * as a gadget. A changed group is a new value, such as the copy withUnread returns. Missing
 * optional data is a std::optional for C++ callers, while QML reads it as a QVariant through a
 * private getter.
 */
#pragma once
// Group records: a group conversation, an invitation into one, a voice room.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace velkari {

// Enough for the reference parameters below, and it spares users of this header the JSON tree's
// definition.
class JsonNode;

class ChatGroup {
    Q_GADGET
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(qint64 ownerId READ ownerId CONSTANT)
    Q_PROPERTY(QVariant photoUrl READ photoUrlValue CONSTANT)
    Q_PROPERTY(qint64 unread READ unread CONSTANT)

public:
    ChatGroup() = default;
    static ChatGroup fromJson(const QJsonValue &value);
    static ChatGroup fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    QString name() const { return m_name; }
    qint64 ownerId() const { return m_ownerId; }
    std::optional<QString> photoUrl() const { return m_photoUrl; }
    qint64 unread() const { return m_unread; }
    // The same group with another unread count: lists tell a changed badge from a changed row.
    ChatGroup withUnread(qint64 unread) const
    {
        ChatGroup copy = *this;
        copy.m_unread = unread;
        return copy;
    }

    // The unread count takes part. With 0 unread before and 4 after, the groups differ, but
    // before.withUnread(4) equals the later one if nothing else changed.
    friend bool operator==(const ChatGroup &, const ChatGroup &) = default;

private:
    template <typename Value> static ChatGroup read(const Value &value);
    QVariant photoUrlValue() const;

    qint64 m_id = 0;
    QString m_name = QLatin1String("");
    qint64 m_ownerId = 0;
    std::optional<QString> m_photoUrl;
    qint64 m_unread = 0;
};

// Has to follow ChatGroup, since it holds one by value and that needs the complete type.
class GroupInvitation {
    Q_GADGET
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(velkari::ChatGroup group READ group CONSTANT)
    Q_PROPERTY(QVariant expiresAt READ expiresAtValue CONSTANT)

public:
    GroupInvitation() = default;
    static GroupInvitation fromJson(const QJsonValue &value);
    static GroupInvitation fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    // Returns a copy, so the result stays valid after the invitation is gone; its strings are
    // implicitly shared, which keeps the copy cheap.
    ChatGroup group() const { return m_group; }
    std::optional<QDateTime> expiresAt() const { return m_expiresAt; }

    friend bool operator==(const GroupInvitation &, const GroupInvitation &) = default;

private:
    template <typename Value> static GroupInvitation read(const Value &value);
    QVariant expiresAtValue() const;

    qint64 m_id = 0;
    ChatGroup m_group;
    // No value means that no expiry date is known, so callers have to test it before use.
    std::optional<QDateTime> m_expiresAt;
};

class VoiceRoom {
    Q_GADGET
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    VoiceRoom() = default;
    static VoiceRoom fromJson(const QJsonValue &value);
    static VoiceRoom fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    QString name() const { return m_name; }

    friend bool operator==(const VoiceRoom &, const VoiceRoom &) = default;

private:
    // Private and defined in the .cpp file, so outside code goes through fromJson.
    template <typename Value> static VoiceRoom read(const Value &value);
    qint64 m_id = 0;
    QString m_name = QLatin1String("");
};

} // namespace velkari

// These stand outside the namespace because the macro specialises a Qt template. A new record type
// meant for QVariant belongs in this list too.
Q_DECLARE_METATYPE(velkari::ChatGroup)
Q_DECLARE_METATYPE(velkari::GroupInvitation)
Q_DECLARE_METATYPE(velkari::VoiceRoom)
