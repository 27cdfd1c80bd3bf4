/*
 * Turns a loosely typed settings map into a connection's configuration and finds the STUN server
 * to use in it. fromMap starts from the struct's defaults and overrides what the map holds,
 * keeping server URLs unchecked. They are parsed later by stunAddress, which webrtcbinStunServer
 * runs over the servers in order until one URL yields an address.
 */
#include "webrtc/peer_connection_config.h"

namespace velkari::webrtc {

PeerConnectionConfig PeerConnectionConfig::fromMap(const QVariantMap &map)
{
    PeerConnectionConfig config;
    const QVariantList servers = map.value(QStringLiteral("iceServers")).toList();
    for (const QVariant &entry : servers) {
        const QVariant urls = entry.toMap().value(QStringLiteral("urls"));
        IceServer server;
        // "urls" may be a list or a single string; an entry that gives neither leaves the list
        // empty and is left out below.
        if (urls.typeId() == QMetaType::QVariantList || urls.typeId() == QMetaType::QStringList)
            server.urls = urls.toStringList();
        else if (!urls.toString().isEmpty())
            server.urls = {urls.toString()};
        if (!server.urls.isEmpty())
            config.iceServers.append(server);
    }
    if (map.contains(QStringLiteral("sdpSemantics")))
        config.sdpSemantics = map.value(QStringLiteral("sdpSemantics")).toString();
    // A missing or unknown policy, and "max-bundle" itself, keep the default MaxBundle.
    const QString bundle = map.value(QStringLiteral("bundlePolicy")).toString();
    if (bundle == QLatin1String("balanced"))
        config.bundlePolicy = BundlePolicy::Balanced;
    else if (bundle == QLatin1String("max-compat"))
        config.bundlePolicy = BundlePolicy::MaxCompat;
    return config;
}

std::optional<StunAddress> stunAddress(const QString &url)
{
    // "stun:host:port" (RFC 7064) has no authority part; QUrl would read
    // "host" as the path, so split it by hand.
    if (!url.startsWith(QLatin1String("stun:"), Qt::CaseInsensitive))
        return std::nullopt;
    QString rest = url.mid(5);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    // Cut before the check for '/' and '@', so that these characters inside a query do not reject
    // the URL: "stun:h:3479?a=/b" becomes "h:3479".
    const int query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0)
        rest.truncate(query);
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('@')))
        return std::nullopt;
    StunAddress address;
    // The last colon separates the port: "h:3479" gives host "h" and port 3479, while "h" alone
    // keeps the default port.
    const int colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        address.host = rest;
        return address;
    }
    bool ok = false;
    // Read as a uint, wider than a port, so that 65536 is seen as out of range before the cast to
    // quint16.
    const uint port = rest.mid(colon + 1).toUInt(&ok);
    address.host = rest.left(colon);
    if (!ok || port == 0 || port > 65535 || address.host.isEmpty())
        return std::nullopt;
    address.port = quint16(port);
    return address;
}

QString PeerConnectionConfig::webrtcbinStunServer() const
{
    for (const IceServer &server : iceServers) {
        for (const QString &url : server.urls) {
            if (const std::optional<StunAddress> address = stunAddress(url))
                return QStringLiteral("stun://%1:%2").arg(address->host).arg(address->port);
        }
    }
    return {};
}

} // namespace velkari::webrtc
