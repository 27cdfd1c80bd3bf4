#pragma once
// How a peer connection is set up: STUN servers, bundling, SDP semantics.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace velkari::webrtc {

// "stun:host:port" (RFC 7064; "stun://" and a missing port, 3478, accepted) as
// host and port; nothing for another scheme or a malformed address.
struct StunAddress {
    QString host;
    quint16 port = 3478;
};
std::optional<StunAddress> stunAddress(const QString &url);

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
