/*
 * Builds an AppUser from JSON, writes it back, and works out its display name and administrator
 * rights. Both fromJson overloads end in the template read, so one list of fields serves the two
 * input types. The rights are not stored: each call combines the role with the current Settings,
 * so an unchanged user can get another answer once the settings change.
 */
#include "app_user.h"

#include "json_tree.h"
#include "record_support.h"
#include "settings.h"

namespace velkari {

using namespace Qt::StringLiterals;

AppUser AppUser::fromJson(const QJsonValue &value)
{
    return read(value);
}

AppUser AppUser::fromJson(const JsonNode &value)
{
    return read(value);
}

// The template may be defined here, after its first callers, because the header declares it and
// both instantiations are made in this file. A new field has to be added both here and in toJson,
// or it is lost when a user is saved and read again.
template <typename Value> AppUser AppUser::read(const Value &value)
{
    const auto map = asMap(value);
    AppUser u;
    u.m_id = intOf(pick(map, "id"_L1, "Id"_L1));
    u.m_velkariCode = detail::textOr(pick(map, "velkariCode"_L1, "VelkariCode"_L1));
    u.m_name = detail::textOr(pick(map, "name"_L1, "Name"_L1));
    u.m_nickname = stringOf(pick(map, "nickname"_L1, "Nickname"_L1));
    u.m_displayName = stringOf(pick(map, "displayName"_L1, "DisplayName"_L1));
    u.m_gender = stringOf(pick(map, "gender"_L1, "Gender"_L1));
    u.m_age = detail::optionalIntOf(pick(map, "age"_L1, "Age"_L1));
    u.m_email = stringOf(pick(map, "email"_L1, "Email"_L1));
    u.m_role = stringOf(pick(map, "role"_L1, "Role"_L1));
    u.m_isBanned = boolOf(pick(map, "isBanned"_L1, "IsBanned"_L1));
    u.m_photoUrl = stringOf(pick(map, "photoUrl"_L1, "PhotoUrl"_L1));
    u.m_unread = intOf(pick(map, "unread"_L1, "Unread"_L1));
    u.m_isFriend = boolOf(pick(map, "isFriend"_L1, "IsFriend"_L1));
    return u;
}

QJsonObject AppUser::toJson() const
{
    QJsonObject o;
    o.insert(u"id"_s, m_id);
    o.insert(u"velkariCode"_s, m_velkariCode);
    o.insert(u"name"_s, m_name);
    detail::putIf(o, u"nickname"_s, m_nickname);
    detail::putIf(o, u"displayName"_s, m_displayName);
    detail::putIf(o, u"gender"_s, m_gender);
    if (m_age)
        o.insert(u"age"_s, *m_age);
    detail::putIf(o, u"email"_s, m_email);
    detail::putIf(o, u"role"_s, m_role);
    o.insert(u"isBanned"_s, m_isBanned);
    detail::putIf(o, u"photoUrl"_s, m_photoUrl);
    o.insert(u"unread"_s, m_unread);
    o.insert(u"isFriend"_s, m_isFriend);
    return o;
}

QString AppUser::label() const
{
    // Presence alone decides here; the text itself is not inspected.
    if (m_displayName)
        return *m_displayName;
    if (m_nickname)
        return *m_nickname;
    return m_name;
}

bool AppUser::isPermanentSuperAdmin() const
{
    // The address is normalised before the lookup, so an entry in the settings has to be in that
    // same form to match.
    return Settings::current().permanentSuperAdminEmails().contains(normalizedEmail(m_email));
}

bool AppUser::isSuperAdmin() const
{
    // The role is compared exactly, case included. An absent role equals no text, so the answer
    // then depends on the e-mail alone.
    return m_role == u"SuperAdmin"_s || isPermanentSuperAdmin();
}

bool AppUser::canUseAdmin() const
{
    return m_role == u"Admin"_s || m_role == u"SuperAdmin"_s || isPermanentSuperAdmin();
}

QVariant AppUser::nicknameValue() const
{
    return detail::variantOf(m_nickname);
}
QVariant AppUser::displayNameValue() const
{
    return detail::variantOf(m_displayName);
}
QVariant AppUser::genderValue() const
{
    return detail::variantOf(m_gender);
}
QVariant AppUser::ageValue() const
{
    return detail::variantOf(m_age);
}
QVariant AppUser::emailValue() const
{
    return detail::variantOf(m_email);
}
QVariant AppUser::roleValue() const
{
    return detail::variantOf(m_role);
}
QVariant AppUser::photoUrlValue() const
{
    return detail::variantOf(m_photoUrl);
}

} // namespace velkari
