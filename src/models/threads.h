/*
 * Two value types holding a loaded page: whom or which group it belongs to, its messages, and the
 * paging state. They are filled by fromJson() and have no setters, so QML can treat the properties
 * as CONSTANT. C++ reads the lists by reference, while QML gets converted copies through the
 * private ...Value() getters.
 */
#pragma once
// One page of a direct or group conversation, newest page first.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include "app_user.h"
#include "chat_group.h"
#include "chat_message.h"

namespace velkari {

class JsonNode;

// A default object reads as an empty page: not blocked, no messages, nothing more to load and no
// cursor.
class DirectThread {
    Q_GADGET
    Q_PROPERTY(velkari::AppUser user READ user CONSTANT)
    Q_PROPERTY(bool isBlocked READ isBlocked CONSTANT)
    Q_PROPERTY(QVariantList messages READ messagesValue CONSTANT)
    Q_PROPERTY(bool hasMore READ hasMore CONSTANT)
    Q_PROPERTY(QVariant nextBeforeId READ nextBeforeIdValue CONSTANT)

public:
    DirectThread() = default;
    static DirectThread fromJson(const QJsonValue &value);
    static DirectThread fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    AppUser user() const { return m_user; }
    bool isBlocked() const { return m_isBlocked; }
    // The reference lives only as long as this thread, so do not bind one to the result of a
    // temporary such as fromJson(value).messages().
    const QList<ChatMessage> &messages() const { return m_messages; }
    bool hasMore() const { return m_hasMore; }
    std::optional<qint64> nextBeforeId() const { return m_nextBeforeId; }

    friend bool operator==(const DirectThread &, const DirectThread &) = default;

private:
    template <typename Value> static DirectThread read(const Value &value);
    QVariantList messagesValue() const;
    QVariant nextBeforeIdValue() const;

    AppUser m_user;
    bool m_isBlocked = false;
    QList<ChatMessage> m_messages;
    bool m_hasMore = false;
    // None and 0 are different states: none means the answer held null or no such key, so test the
    // optional and not the number.
    std::optional<qint64> m_nextBeforeId;
};

// Carries the same message and paging fields as DirectThread, but the two share no base class, so
// a change to paging has to be made in both, along with their read() and toJson().
class GroupThread {
    Q_GADGET
    Q_PROPERTY(velkari::ChatGroup group READ group CONSTANT)
    Q_PROPERTY(QVariantList members READ membersValue CONSTANT)
    Q_PROPERTY(QVariantList voiceRooms READ voiceRoomsValue CONSTANT)
    Q_PROPERTY(QVariantList messages READ messagesValue CONSTANT)
    Q_PROPERTY(bool hasMore READ hasMore CONSTANT)
    Q_PROPERTY(QVariant nextBeforeId READ nextBeforeIdValue CONSTANT)

public:
    GroupThread() = default;
    static GroupThread fromJson(const QJsonValue &value);
    static GroupThread fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    ChatGroup group() const { return m_group; }
    const QList<AppUser> &members() const { return m_members; }
    const QList<VoiceRoom> &voiceRooms() const { return m_voiceRooms; }
    const QList<ChatMessage> &messages() const { return m_messages; }
    bool hasMore() const { return m_hasMore; }
    std::optional<qint64> nextBeforeId() const { return m_nextBeforeId; }

    friend bool operator==(const GroupThread &, const GroupThread &) = default;

private:
    template <typename Value> static GroupThread read(const Value &value);
    QVariantList membersValue() const;
    QVariantList voiceRoomsValue() const;
    QVariantList messagesValue() const;
    QVariant nextBeforeIdValue() const;

    ChatGroup m_group;
    QList<AppUser> m_members;
    QList<VoiceRoom> m_voiceRooms;
    QList<ChatMessage> m_messages;
    bool m_hasMore = false;
    std::optional<qint64> m_nextBeforeId;
};

} // namespace velkari

Q_DECLARE_METATYPE(velkari::DirectThread)
Q_DECLARE_METATYPE(velkari::GroupThread)
