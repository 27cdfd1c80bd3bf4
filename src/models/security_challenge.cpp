/*
 * Reads the two small records from JSON and writes them back. A challenge field that is missing
 * stays none and goes out as null, so toJson() writes the same three keys whatever came in.
 */
#include "security_challenge.h"

#include "record_support.h"

namespace velkari {

using namespace Qt::StringLiterals;

SecurityChallenge SecurityChallenge::fromJson(const QJsonValue &value)
{
    const QJsonObject map = asMap(value);
    SecurityChallenge c;
    c.m_code = stringOf(pick(map, "code"_L1));
    c.m_provider = stringOf(pick(map, "provider"_L1));
    c.m_siteKey = stringOf(pick(map, "siteKey"_L1));
    return c;
}

QJsonObject SecurityChallenge::toJson() const
{
    return QJsonObject{{u"code"_s, detail::jsonOf(m_code)},
                       {u"provider"_s, detail::jsonOf(m_provider)},
                       {u"siteKey"_s, detail::jsonOf(m_siteKey)}};
}

bool SecurityChallenge::needsBotToken() const
{
    // The match is exact and case-sensitive, and a provider of none never equals it, so a default
    // challenge gives false. Since stringOf reads "" as none, an empty code counts as no code.
    return m_provider == u"turnstile"_s && !m_code;
}

QVariant SecurityChallenge::codeValue() const
{
    return detail::variantOf(m_code);
}
QVariant SecurityChallenge::providerValue() const
{
    return detail::variantOf(m_provider);
}
QVariant SecurityChallenge::siteKeyValue() const
{
    return detail::variantOf(m_siteKey);
}

RealtimeConfig RealtimeConfig::fromJson(const QJsonValue &value)
{
    const QJsonObject map = asMap(value);
    RealtimeConfig r;
    r.m_hubUrl = detail::textOr(pick(map, "hubUrl"_L1));
    return r;
}

QJsonObject RealtimeConfig::toJson() const
{
    return QJsonObject{{u"hubUrl"_s, m_hubUrl}};
}

} // namespace velkari
