/*
 * Turns session descriptions and ICE candidates into compact JSON text and reads such text back.
 * The decoders share one lenient parser that yields an empty object on failure, so a missing field
 * falls through to a default: the raw text, the caller's type or an empty string. No state is kept
 * between calls.
 */
#include "voice/voice_payload.h"

#include "models/api_exception.h"
#include "models/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
// Tests for a null QString, not an empty one: an empty but non-null text is still written as "". A
// caller that wants null for both has to convert first, as _encodeDescription does.
QJsonValue textOrNull(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QString _encodeDescription(const webrtc::SessionDescription &description)
{
    // QJsonObject sorts its keys; "sdp" < "type" would reverse the documented
    // order, so the object is written by hand around two encoded values.
    const auto value = [](const QString &text) {
        // QJsonDocument holds only an array or object, so a single value is wrapped in an array to
        // get its escaping. The type offer becomes ["offer"], 9 bytes, and mid(1, 7) leaves the
        // quoted string.
        const QJsonDocument doc(QJsonArray{textOrNull(text.isEmpty() ? QString() : text)});
        const QByteArray json = doc.toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    };
    return u"{\"type\":"_s + value(description.type) + u",\"sdp\":"_s + value(description.sdp) + u"}"_s;
}

QString _encodeCandidate(const webrtc::IceCandidate &candidate)
{
    const auto value = [](const QJsonValue &v) {
        const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    };
    return u"{\"candidate\":"_s + value(candidate.candidate) + u",\"sdpMid\":"_s + value(textOrNull(candidate.sdpMid))
        + u",\"sdpMLineIndex\":"_s + value(candidate.sdpMLineIndex) + u"}"_s;
}

QJsonObject _decodePayload(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    return asMap(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
}

webrtc::SessionDescription _decodeDescription(const std::optional<QString> &text, const QString &defaultType)
{
    const QJsonObject map = _decodePayload(text);
    webrtc::SessionDescription description;
    // Bare SDP does not parse, so the map is empty and the whole text becomes the SDP.
    description.sdp = stringOf(map.value("sdp"_L1)).value_or(text.value_or(QString()));
    description.type = stringOf(map.value("type"_L1)).value_or(defaultType);
    return description;
}

std::optional<webrtc::SessionDescription> _renegotiation(const QString &text)
{
    const QJsonObject map = _decodePayload(text);
    // The key alone decides, even when its value is null.
    if (map.contains("candidate"_L1))
        return std::nullopt;
    const std::optional<QString> sdp = stringOf(map.value("sdp"_L1));
    const std::optional<QString> type = stringOf(map.value("type"_L1));
    if (!sdp || sdp->isEmpty() || !type || (*type != "offer"_L1 && *type != "answer"_L1))
        return std::nullopt;
    return webrtc::SessionDescription{*type, *sdp};
}

webrtc::IceCandidate _decodeCandidate(const std::optional<QString> &text)
{
    const QJsonObject map = _decodePayload(text);
    webrtc::IceCandidate candidate;
    candidate.candidate = stringOf(map.value("candidate"_L1)).value_or(text.value_or(QString()));
    candidate.sdpMid = stringOf(map.value("sdpMid"_L1)).value_or(QString());
    candidate.sdpMLineIndex = int(intOf(map.value("sdpMLineIndex"_L1)));
    return candidate;
}

QString _requirePayload(const std::optional<QString> &text)
{
    // Only presence is checked; malformed JSON passes through unchanged.
    if (!text || text->isEmpty())
        throw ApiException(u"Gelen arama verisi eksik."_s);
    return *text;
}

} // namespace velkari
