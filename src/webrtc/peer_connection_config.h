#pragma once
// How a peer connection is set up: STUN servers, bundling, SDP semantics.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

namespace velkari::webrtc {

struct IceServer {
    QStringList urls; // "stun:host:port"
};

struct PeerConnectionConfig {
    enum class BundlePolicy { Balanced, MaxCompat, MaxBundle };

    QList<IceServer> iceServers;
    QString sdpSemantics = QStringLiteral("unified-plan");
    BundlePolicy bundlePolicy = BundlePolicy::MaxBundle;
    // How long a connected connection may go without a packet from the other
    // side (RTP or RTCP: a muted peer still reports) before it counts as one
    // that carries no audio.
    std::chrono::milliseconds noMediaTimeout{10000};

    // {"iceServers": [{"urls": "stun:..." | ["stun:...", ...]}, ...], "sdpSemantics": "unified-plan"}
    static PeerConnectionConfig fromMap(const QVariantMap &map);

    // The first usable STUN server as webrtcbin wants it ("stun://host:port"), or
    // empty. webrtcbin takes a single STUN server, so the others are not used.
    QString webrtcbinStunServer() const;
};

} // namespace velkari::webrtc
