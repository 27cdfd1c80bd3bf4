// Candidates: ours to the signalling, the peer's to the engine (held until the
// remote description, ".local" names resolved first).
#include <gst/gst.h>

#include "webrtc/engine_error.h"
#include "webrtc/peer_connection.h"
#include "webrtc/webrtc_log.h"

#include <QHostAddress>
#include <QHostInfo>

namespace velkari::webrtc {

// Strips an optional "a=" and splits the line into fields. A literal address goes straight on to
// takeCandidate, while a host name goes through resolveCandidate, which ends in takeCandidate too
// once an address is known.
void PeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    ensureOpen();
    QString line = candidate.candidate.trimmed();
    if (line.startsWith(QLatin1String("a=")))
        line = line.mid(2);
    if (line.isEmpty())
        return; // end of candidates
    if (!line.startsWith(QLatin1String("candidate:")))
        throw EngineError(QStringLiteral("not an ICE candidate: %1").arg(line.left(80)));
    IceCandidate normalized = candidate;
    normalized.candidate = line;
    // candidate:<foundation> <component> <transport> <priority> <address> <port> typ ...
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Foundation, component, transport, priority, address, port, "typ" and the type itself make
    // eight fields. The check also makes index 4 valid, here and again in resolveCandidate.
    if (fields.size() < 8)
        throw EngineError(QStringLiteral("not an ICE candidate: %1").arg(line.left(80)));
    const QString host = fields.at(4);
    if (QHostAddress(host).isNull()) {
        resolveCandidate(normalized, host);
        return;
    }
    takeCandidate(normalized);
}

void PeerConnection::takeCandidate(const IceCandidate &candidate)
{
    // Asked only now, not in addIceCandidate: the remote description may have been set while a
    // name was being looked up, and then the candidate must be applied, not held.
    if (!m_remoteDescription) {
        m_heldCandidates.append(candidate);
        return;
    }
    applyCandidate(candidate);
}

void PeerConnection::resolveCandidate(IceCandidate candidate, const QString &host)
{
    // Only link-local multicast DNS names: a peer must not make us look up
    // names of its choosing in the DNS.
    if (!host.endsWith(QLatin1String(".local"), Qt::CaseInsensitive) || host.size() <= 6) {
        qCDebug(lcWebrtc).noquote() << m_name << "candidate dropped: its host" << host.left(80) << "is not an address";
        return;
    }
    // With this object as context the callback is not run after its destruction; m_closed covers a
    // connection that is closed but still exists.
    QHostInfo::lookupHost(host, this, [this, candidate, host](const QHostInfo &info) mutable {
        if (m_closed)
            return;
        const QList<QHostAddress> addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
            qCDebug(lcWebrtc).noquote() << m_name << "candidate dropped:" << host << "does not resolve";
            return;
        }
        QStringList fields = candidate.candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only the address field changes; the foundation, priority, port and type stay as the peer
        // sent them.
        fields[4] = addresses.first().toString();
        candidate.candidate = fields.join(QLatin1Char(' '));
        // applyCandidate may throw for an unknown media line. The caller of addIceCandidate has
        // long returned, so the error must end here and not escape into the event loop.
        try {
            takeCandidate(candidate);
        } catch (const EngineError &error) {
            qCDebug(lcWebrtc).noquote() << m_name << "resolved candidate dropped:" << error.message();
        }
    });
}

void PeerConnection::applyCandidate(const IceCandidate &candidate)
{
    int mline = candidate.sdpMid.isEmpty() ? -1 : int(m_remoteMids.indexOf(candidate.sdpMid));
    if (mline < 0)
        mline = candidate.sdpMLineIndex;
    if (mline < 0 || mline >= m_remoteMids.size())
        throw EngineError(QStringLiteral("the candidate names media line %1 that the remote description lacks")
                              .arg(candidate.sdpMLineIndex));
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(mline), candidate.candidate.toUtf8().constData());
}

void PeerConnection::onLocalCandidate(unsigned mline, const QString &candidate)
{
    if (candidate.isEmpty())
        return;
    // Without a known mid the candidate still goes out with a null sdpMid, and the line index
    // alone identifies its media line.
    const QString mid = mline < unsigned(m_localMids.size()) ? m_localMids.at(int(mline)) : QString();
    Q_EMIT iceCandidate(IceCandidate{candidate, mid, int(mline)});
}

} // namespace velkari::webrtc
