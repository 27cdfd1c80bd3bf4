/*
 * Turns the positional arguments of a one-to-one call event into a signal record, with a JSON form
 * and a Turkish notification text. The event name is kept as the type and decides both where the
 * payload is looked for and which text is shown. Short argument lists do not fail: the caller's
 * code becomes empty text, and the name or payload none.
 */
#include "realtime/realtime_records.h"

#include "models/record_support.h"
#include "realtime/hub_arguments.h"

namespace velkari {

using namespace Qt::StringLiterals;

DirectCallSignal::DirectCallSignal(QString type, QString fromCode, std::optional<QString> fromName,
                                   std::optional<QString> payload)
    : m_type(std::move(type))
    , m_fromCode(std::move(fromCode))
    , m_fromName(std::move(fromName))
    , m_payload(std::move(payload))
{
}

// With arguments [A, B, C], IncomingCall reads A as the code, B as the name and C as the payload.
// CallAnswered with [A, B] reads B as the payload and has no name.
DirectCallSignal DirectCallSignal::fromArgs(const QString &eventName, const signalr::HubArguments &arguments)
{
    using realtime::stringArg;
    const QString fromCode = stringArg(arguments, 0).value_or(u""_s);
    // Only an incoming call names the caller; the others carry the payload second.
    if (eventName == u"IncomingCall"_s)
        return DirectCallSignal(eventName, fromCode, stringArg(arguments, 1), stringArg(arguments, 2));
    return DirectCallSignal(eventName, fromCode, std::nullopt, stringArg(arguments, 1));
}

QJsonObject DirectCallSignal::toJson() const
{
    return QJsonObject{{u"type"_s, m_type},
                       {u"fromCode"_s, m_fromCode},
                       {u"fromName"_s, detail::jsonOf(m_fromName)},
                       {u"payload"_s, detail::jsonOf(m_payload)}};
}

QString DirectCallSignal::notificationBody() const
{
    if (m_type == u"IncomingCall"_s)
        return u"Sesli arama geliyor."_s;
    if (m_type == u"CallAnswered"_s)
        return u"Arama cevaplandı."_s;
    if (m_type == u"CallRejected"_s)
        return u"Arama reddedildi."_s;
    if (m_type == u"CallEnded"_s)
        return u"Arama sonlandı."_s;
    // Reached for types not named above, such as IceCandidate, for which decodeHubEvent() builds
    // no notification anyway.
    return u"Arama bağlantısı güncellendi."_s;
}

QVariant DirectCallSignal::fromNameValue() const
{
    return detail::variantOf(m_fromName);
}
QVariant DirectCallSignal::payloadValue() const
{
    return detail::variantOf(m_payload);
}

} // namespace velkari
