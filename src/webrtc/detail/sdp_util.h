#pragma once
// SDP text ⇄ webrtcbin descriptions, with the checks webrtcbin itself skips.
#include <gst/webrtc/webrtc.h>

#include "webrtc/session_description.h"

#include <QStringList>

namespace velkari::webrtc::detail {

// Parses and checks a description; throws EngineError for an unknown type or
// text that is not a usable SDP (no version line, no media line).
GstWebRTCSessionDescription *toGst(const SessionDescription &description);
SessionDescription fromGst(const GstWebRTCSessionDescription *description);

// The description without "a=rtcp-fb:<pt> transport-cc" in a media section
// that maps no transport-wide-cc header extension: webrtcbin announces the
// feedback on its own, but without the extension in every packet the peer
// can do nothing with it, and libwebrtc pairs the two.
QString withoutUnmatchedFeedback(const QString &sdp);

// The description has no audio line with a port: every audio line is
// rejected (port 0), or there is none.
bool refusesAudio(const QString &sdp);

// The a=mid of every media line, in order (empty where a line has none).
QStringList mediaIds(const QString &sdp);

} // namespace velkari::webrtc::detail
