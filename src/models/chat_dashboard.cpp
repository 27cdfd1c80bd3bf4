/*
 * Builds the dashboard from one JSON map and writes it back, leaving the elements to the
 * conversions of AppUser, ChatGroup and GroupInvitation. Both fromJson overloads share the
 * template read, so QJsonValue and JsonNode input fill the same fields.
 */
#include "chat_dashboard.h"

#include "json_tree.h"
#include "record_support.h"

namespace velkari {

using namespace Qt::StringLiterals;

ChatDashboard ChatDashboard::fromJson(const QJsonValue &value)
{
    return read(value);
}

ChatDashboard ChatDashboard::fromJson(const JsonNode &value)
{
    return read(value);
}

template <typename Value> ChatDashboard ChatDashboard::read(const Value &value)
{
    const auto map = asMap(value);
    ChatDashboard d;
    // AppUser::fromJson is overloaded, so its bare name works here only because asList's parameter
    // type selects the overload for this input.
    d.m_contacts = asList(pick(map, "contacts"_L1), AppUser::fromJson);
    d.m_friends = asList(pick(map, "friends"_L1), AppUser::fromJson);
    d.m_groups = asList(pick(map, "groups"_L1), ChatGroup::fromJson);
    d.m_invitations = asList(pick(map, "invitations"_L1), GroupInvitation::fromJson);
    // The total is taken as given, not summed from the lists: contacts with 2 and 3 unread beside
    // a total of 7 leave it at 7.
    d.m_unreadTotal = intOf(pick(map, "unreadTotal"_L1));
    return d;
}

QJsonObject ChatDashboard::toJson() const
{
    return QJsonObject{{u"contacts"_s, detail::jsonArrayOf(m_contacts)},
                       {u"friends"_s, detail::jsonArrayOf(m_friends)},
                       {u"groups"_s, detail::jsonArrayOf(m_groups)},
                       {u"invitations"_s, detail::jsonArrayOf(m_invitations)},
                       {u"unreadTotal"_s, m_unreadTotal}};
}

QVariantList ChatDashboard::contactsValue() const
{
    return detail::variantListOf(m_contacts);
}
QVariantList ChatDashboard::friendsValue() const
{
    return detail::variantListOf(m_friends);
}
QVariantList ChatDashboard::groupsValue() const
{
    return detail::variantListOf(m_groups);
}
QVariantList ChatDashboard::invitationsValue() const
{
    return detail::variantListOf(m_invitations);
}

} // namespace velkari
