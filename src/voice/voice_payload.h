#pragma once
// The JSON texts that carry session descriptions and ICE candidates inside hub
// signals, for direct calls and rooms alike. Decoding never fails: a text that
// is not JSON is read as a bare SDP or candidate line.
#include "webrtc/session_description.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velkari {

// {"type": ..., "sdp": ...}; an empty type or SDP is written as null.
QString _encodeDescription(const webrtc::SessionDescription &description);
// {"candidate": ..., "sdpMid": ..., "sdpMLineIndex": ...}
QString _encodeCandidate(const webrtc::IceCandidate &candidate);

// Missing, empty or unparsable text gives an empty object.
QJsonObject _decodePayload(const std::optional<QString> &text);
webrtc::SessionDescription _decodeDescription(const std::optional<QString> &text, const QString &defaultType);
webrtc::IceCandidate _decodeCandidate(const std::optional<QString> &text);
// A direct call renegotiates (an ICE restart) with a description where a
// candidate would go: a JSON object with "sdp" and the type "offer" or
// "answer", no "candidate". Anything else is a candidate, or nothing.
std::optional<webrtc::SessionDescription> _renegotiation(const QString &text);
// The text itself; throws ApiException "Gelen arama verisi eksik." when missing or empty.
QString _requirePayload(const std::optional<QString> &text);

} // namespace velkari
