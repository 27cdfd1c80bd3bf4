/*
 * Reads a page of a conversation into a record and writes it back as JSON. For both thread types
 * the two fromJson() overloads forward to one read() template, so the field mapping is written
 * once for QJsonValue and JsonNode alike. Within read(), the messages are parsed first and then
 * passed through ChatMessage::shareSenders() before the page is returned.
 */
#include "threads.h"

#include "json_tree.h"
#include "record_support.h"

namespace velkari {

using namespace Qt::StringLiterals;

DirectThread DirectThread::fromJson(const QJsonValue &value)
{
    return read(value);
}

DirectThread DirectThread::fromJson(const JsonNode &value)
{
    return read(value);
}

// Can be defined here, below its callers and outside the header, because only the overloads in
// this translation unit instantiate it.
template <typename Value> DirectThread DirectThread::read(const Value &value)
{
    const auto map = asMap(value);
    DirectThread t;
    t.m_user = AppUser::fromJson(pick(map, "user"_L1));
    t.m_isBlocked = boolOf(pick(map, "isBlocked"_L1));
    t.m_messages = asList(pick(map, "messages"_L1), ChatMessage::fromJson);
    // Works on the filled list, so it has to come after the assignment above; run earlier it would
    // see no messages.
    ChatMessage::shareSenders(t.m_messages);
    t.m_hasMore = boolOf(pick(map, "hasMore"_L1));
    t.m_nextBeforeId = detail::optionalIntOf(pick(map, "nextBeforeId"_L1));
    return t;
}

// The keys mirror those in read(), so rename them in both. A cursor of none is written as null,
// which optionalIntOf() turns back into none.
QJsonObject DirectThread::toJson() const
{
    return QJsonObject{{u"user"_s, m_user.toJson()},
                       {u"isBlocked"_s, m_isBlocked},
                       {u"messages"_s, detail::jsonArrayOf(m_messages)},
                       {u"hasMore"_s, m_hasMore},
                       {u"nextBeforeId"_s, detail::jsonOf(m_nextBeforeId)}};
}

QVariantList DirectThread::messagesValue() const
{
    // Builds a new list on each read of the property, so QML that needs several messages should
    // read it once and keep the result.
    return detail::variantListOf(m_messages);
}
QVariant DirectThread::nextBeforeIdValue() const
{
    return detail::variantOf(m_nextBeforeId);
}

GroupThread GroupThread::fromJson(const QJsonValue &value)
{
    return read(value);
}

GroupThread GroupThread::fromJson(const JsonNode &value)
{
    return read(value);
}

template <typename Value> GroupThread GroupThread::read(const Value &value)
{
    const auto map = asMap(value);
    GroupThread t;
    t.m_group = ChatGroup::fromJson(pick(map, "group"_L1));
    t.m_members = asList(pick(map, "members"_L1), AppUser::fromJson);
    t.m_voiceRooms = asList(pick(map, "voiceRooms"_L1), VoiceRoom::fromJson);
    t.m_messages = asList(pick(map, "messages"_L1), ChatMessage::fromJson);
    ChatMessage::shareSenders(t.m_messages);
    // hasMore and the cursor are read independently; neither is derived from the other or checked
    // against it.
    t.m_hasMore = boolOf(pick(map, "hasMore"_L1));
    t.m_nextBeforeId = detail::optionalIntOf(pick(map, "nextBeforeId"_L1));
    return t;
}

QJsonObject GroupThread::toJson() const
{
    return QJsonObject{{u"group"_s, m_group.toJson()},
                       {u"members"_s, detail::jsonArrayOf(m_members)},
                       {u"voiceRooms"_s, detail::jsonArrayOf(m_voiceRooms)},
                       {u"messages"_s, detail::jsonArrayOf(m_messages)},
                       {u"hasMore"_s, m_hasMore},
                       {u"nextBeforeId"_s, detail::jsonOf(m_nextBeforeId)}};
}

QVariantList GroupThread::membersValue() const
{
    return detail::variantListOf(m_members);
}
QVariantList GroupThread::voiceRoomsValue() const
{
    return detail::variantListOf(m_voiceRooms);
}
QVariantList GroupThread::messagesValue() const
{
    return detail::variantListOf(m_messages);
}
QVariant GroupThread::nextBeforeIdValue() const
{
    return detail::variantOf(m_nextBeforeId);
}

} // namespace velkari
