/*
 * Converts groups, group invitations and voice rooms between JSON and their records. Each type
 * follows one pattern: two fromJson overloads forward to a template read, which fills a default
 * record field by field from a map. An invitation calls the group's conversion for the group
 * inside it.
 */
#include "chat_group.h"

#include "json_tree.h"
#include "record_support.h"

namespace velkari {

using namespace Qt::StringLiterals;

ChatGroup ChatGroup::fromJson(const QJsonValue &value)
{
    return read(value);
}

ChatGroup ChatGroup::fromJson(const JsonNode &value)
{
    return read(value);
}

// Written once for both input types; map is auto because asMap's result may differ between them.
// The template can stay in this file since both of its instantiations are made by the overloads
// above.
template <typename Value> ChatGroup ChatGroup::read(const Value &value)
{
    const auto map = asMap(value);
    ChatGroup g;
    g.m_id = intOf(pick(map, "id"_L1, "Id"_L1));
    g.m_name = detail::textOr(pick(map, "name"_L1, "Name"_L1));
    g.m_ownerId = intOf(pick(map, "ownerId"_L1, "OwnerId"_L1));
    g.m_photoUrl = stringOf(pick(map, "photoUrl"_L1, "PhotoUrl"_L1));
    g.m_unread = intOf(pick(map, "unread"_L1, "Unread"_L1));
    return g;
}

QJsonObject ChatGroup::toJson() const
{
    // The photoUrl key is part of every written group, with or without a photo, whereas AppUser
    // leaves its absent fields out.
    return QJsonObject{{u"id"_s, m_id},
                       {u"name"_s, m_name},
                       {u"ownerId"_s, m_ownerId},
                       {u"photoUrl"_s, detail::jsonOf(m_photoUrl)},
                       {u"unread"_s, m_unread}};
}

QVariant ChatGroup::photoUrlValue() const
{
    return detail::variantOf(m_photoUrl);
}

GroupInvitation GroupInvitation::fromJson(const QJsonValue &value)
{
    return read(value);
}

GroupInvitation GroupInvitation::fromJson(const JsonNode &value)
{
    return read(value);
}

template <typename Value> GroupInvitation GroupInvitation::read(const Value &value)
{
    const auto map = asMap(value);
    GroupInvitation i;
    i.m_id = intOf(pick(map, "id"_L1, "Id"_L1));
    // The type pick returns selects the matching ChatGroup overload. The group is not optional, so
    // an invitation holds a ChatGroup even when the input has no usable one.
    i.m_group = ChatGroup::fromJson(pick(map, "group"_L1, "Group"_L1));
    i.m_expiresAt = dateOf(pick(map, "expiresAtUtc"_L1, "ExpiresAtUtc"_L1));
    return i;
}

QJsonObject GroupInvitation::toJson() const
{
    return QJsonObject{{u"id"_s, m_id}, {u"group"_s, m_group.toJson()}, {u"expiresAt"_s, detail::jsonOf(m_expiresAt)}};
}

QVariant GroupInvitation::expiresAtValue() const
{
    return detail::variantOf(m_expiresAt);
}

VoiceRoom VoiceRoom::fromJson(const QJsonValue &value)
{
    return read(value);
}

VoiceRoom VoiceRoom::fromJson(const JsonNode &value)
{
    return read(value);
}

// The local result is named r and starts with id 0 and an empty name, the values a default
// VoiceRoom has.
template <typename Value> VoiceRoom VoiceRoom::read(const Value &value)
{
    const auto map = asMap(value);
    VoiceRoom r;
    r.m_id = intOf(pick(map, "id"_L1, "Id"_L1));
    r.m_name = detail::textOr(pick(map, "name"_L1, "Name"_L1));
    return r;
}

QJsonObject VoiceRoom::toJson() const
{
    return QJsonObject{{u"id"_s, m_id}, {u"name"_s, m_name}};
}

} // namespace velkari
