#pragma once
// The values that travel between two peers: descriptions, candidates, offer options.
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace velkari::webrtc {

struct SessionDescription {
    QString type; // "offer", "answer" or "pranswer"
    QString sdp;
};

struct IceCandidate {
    QString candidate; // "candidate:..." as in an SDP a= line, without "a="
    QString sdpMid; // null when unknown
    int sdpMLineIndex = 0;
};

struct OfferOptions {
    bool offerToReceiveAudio = true;
    bool offerToReceiveVideo = false; // audio only: video is never negotiated

    // {"offerToReceiveAudio": b, "offerToReceiveVideo": b}
    static OfferOptions fromMap(const QVariantMap &map);
};

} // namespace velkari::webrtc

Q_DECLARE_METATYPE(velkari::webrtc::SessionDescription)
Q_DECLARE_METATYPE(velkari::webrtc::IceCandidate)
