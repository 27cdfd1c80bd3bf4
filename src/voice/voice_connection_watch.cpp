// Call states that tell the truth. webrtcbin never reports a dead peer by
// itself, so the session watches each connection: "Bağlanıyor…" from the
// answer until ICE and DTLS are connected and audio flows; after that, audio
// that stops for a few seconds makes the connection weak and restarts it with
// a fresh offer over the hub (a new connection on both sides: webrtcbin 1.22
// cannot restart ICE in place). A connection that never comes up, or does
// not come back, ends a direct call and drops that participant in a room.
#include "models/debug_log.h"
#include "realtime/realtime_service.h"
#include "voice/voice_call_service.h"
#include "voice/voice_payload.h"
#include "voice/voice_session_guard.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"

#include <algorithm>

namespace velkari {

using namespace Qt::StringLiterals;
using voice_detail::ensureRunning;
using voice_detail::SessionGone;

namespace {
const QString kConnecting = u"Bağlanıyor…"_s;
const QString kAudioActive = u"Ses bağlantısı aktif"_s;
const QString kWeak = u"Bağlantı zayıf, yeniden bağlanılıyor…"_s;

QString mediaFailureText(webrtc::PeerConnection::MediaFailure reason)
{
    switch (reason) {
    case webrtc::PeerConnection::MediaFailure::Refused:
        return u"Karşı taraf ses bağlantısını kabul etmedi."_s;
    case webrtc::PeerConnection::MediaFailure::TransportFailed:
        return u"Ses bağlantısı kurulamadı: ağ doğrudan bağlantıya izin vermiyor."_s;
    case webrtc::PeerConnection::MediaFailure::NoMedia:
        return u"Karşı taraftan ses gelmedi."_s;
    }
    return u"Ses bağlantısı kurulamadı."_s;
}

bool isConnected(const webrtc::PeerConnection *peer)
{
    return peer && peer->connectionState() == webrtc::PeerConnection::ConnectionState::Connected;
}

// A path that ICE found gets twice the time for DTLS and the first audio: at
// heavy loss the handshake's flights are resent for many seconds, and the
// call then works; a path that was never found ends at the plain limit.
std::chrono::milliseconds connectLimit(const VoiceCallLimits &limits, const webrtc::PeerConnection *peer)
{
    return peer && peer->iceConnected() ? 2 * limits.connect : limits.connect;
}

// The first "a=setup:" value of a description, or empty.
QString setupOf(const std::optional<webrtc::SessionDescription> &description)
{
    if (!description)
        return {};
    const qsizetype at = description->sdp.indexOf(u"a=setup:"_s);
    if (at < 0)
        return {};
    const qsizetype start = at + 8;
    qsizetype end = start;
    while (end < description->sdp.size() && description->sdp.at(end).isLetter())
        ++end;
    return description->sdp.mid(start, end - start);
}

std::optional<bool> isDtlsServer(const webrtc::PeerConnection &peer)
{
    const QString local = setupOf(peer.localDescription());
    if (local == u"passive"_s)
        return true;
    if (local == u"active"_s)
        return false;
    if (local == u"actpass"_s) {
        const QString remote = setupOf(peer.remoteDescription());
        if (remote == u"active"_s)
            return true;
        if (remote == u"passive"_s)
            return false;
    }
    return std::nullopt;
}
} // namespace

QString VoiceCallSession::_participantName(const QString &code) const
{
    for (const auto &entry : m_participantsByCode)
        if (entry.first == code)
            return entry.second.name();
    return code;
}

void VoiceCallSession::_watchConnecting(const QString &code)
{
    if (m_closed || !_peer(code))
        return;
    auto [found, created] = m_health.try_emplace(code);
    PeerHealth &health = found->second;
    if (created) {
        health.phaseClock.start();
        if (!m_roomId && m_status != kAudioActive) {
            m_status = kConnecting;
            _notify();
        }
    }
    if (!m_watchTimer.isActive()) {
        // Often enough that each limit is kept to within a sixth of the shortest.
        const auto shortest = std::min({m_limits.connect, m_limits.mediaGap, m_limits.restart});
        m_watchTimer.setInterval(
            std::clamp(shortest / 6, std::chrono::milliseconds(20), std::chrono::milliseconds(250)));
        m_watchTimer.start();
    }
    _checkPeer(code);
}

void VoiceCallSession::_checkPeers()
{
    if (m_closed) {
        m_watchTimer.stop();
        return;
    }
    QStringList codes;
    for (const auto &entry : m_health)
        codes.append(entry.first);
    QPointer<VoiceCallSession> self(this);
    for (const QString &code : std::as_const(codes)) {
        if (!self || m_closed)
            return;
        _checkPeer(code);
    }
}

void VoiceCallSession::_noteMedia(const QString &code)
{
    const auto found = m_health.find(code);
    if (found != m_health.end())
        found->second.sinceMedia.start();
}

void VoiceCallSession::_checkPeer(const QString &code)
{
    const auto found = m_health.find(code);
    if (found == m_health.end() || m_closed)
        return;
    PeerHealth &health = found->second;
    webrtc::PeerConnection *peer = _peer(code);
    if (!peer) {
        m_health.erase(found);
        return;
    }
    // Audio flows while some remote stream of the connection keeps growing
    // (or of the one a restart replaces, while it is kept).
    const auto retiringSlot = m_retiring.find(code);
    webrtc::PeerConnection *retiring = retiringSlot == m_retiring.end() ? nullptr : retiringSlot->second.get();
    QHash<const void *, std::uint64_t> counts;
    bool grew = false;
    bool freshGrew = false;
    for (webrtc::PeerConnection *connection : {peer, retiring}) {
        if (!connection)
            continue;
        for (webrtc::RemoteAudioStream *stream : connection->remoteStreams()) {
            const std::uint64_t now = stream->receivedCount();
            const bool more = now > health.counts.value(stream, 0);
            grew = grew || more;
            freshGrew = freshGrew || (more && connection == peer);
            counts.insert(stream, now);
        }
    }
    health.counts = counts;
    if (grew)
        health.sinceMedia.start();
    // The new connection carries audio: the one it replaced goes.
    if (retiring && freshGrew && isConnected(peer)) {
        debugLog(u"Voice connection replaced: "_s + code);
        _closePeer(std::move(retiringSlot->second), _kindLabel() + u" peer close skipped: "_s);
        m_retiring.erase(retiringSlot);
        retiring = nullptr;
    }
    const bool flowing = health.sinceMedia.isValid() && health.sinceMedia.elapsed() < m_limits.mediaGap.count();
    const bool up = (isConnected(peer) || isConnected(retiring)) && flowing;

    switch (health.phase) {
    case PeerHealth::Phase::Connecting:
        if (up) {
            health.phase = PeerHealth::Phase::Up;
            health.phaseClock.start();
            health.dtlsServer = isDtlsServer(*peer);
            m_status = kAudioActive;
            _notify();
        } else if (health.phaseClock.elapsed() >= connectLimit(m_limits, peer).count()) {
            debugLog(u"Voice connection not up in time: "_s + code);
            QCoro::Task<void> drop
                = _dropConnection(code,
                                  m_roomId ? _participantName(code) + u" ile ses bağlantısı kurulamadı"_s
                                           : u"Ses bağlantısı kurulamadı"_s,
                                  u"Ses bağlantısı kurulamadı: ağ doğrudan bağlantıya izin vermiyor."_s);
            Q_UNUSED(drop);
        }
        break;
    case PeerHealth::Phase::Up:
        if (!flowing)
            _enterWeak(code);
        break;
    case PeerHealth::Phase::Weak: {
        if (up) {
            debugLog(u"Voice connection back: "_s + code);
            health.phase = PeerHealth::Phase::Up;
            health.phaseClock.start();
            health.restartClock.invalidate();
            m_status = kAudioActive;
            _notify();
            break;
        }
        const bool restartOver
            = health.restartClock.isValid() && health.restartClock.elapsed() >= m_limits.restart.count();
        if (restartOver || health.phaseClock.elapsed() >= m_limits.reconnect.count()) {
            debugLog(u"Voice connection not back in time: "_s + code);
            QCoro::Task<void> drop = _dropConnection(
                code, m_roomId ? _participantName(code) + u" ile ses bağlantısı koptu"_s : u"Ses bağlantısı koptu"_s,
                u"Ses bağlantısı koptu ve yeniden kurulamadı. İnternet bağlantını kontrol et."_s);
            Q_UNUSED(drop);
            break;
        }
        // The old path gets a gap's time more to heal by itself (a short
        // outage does, and a libwebrtc peer keeps its connection then);
        // after that a restart. An offer the hub could not take goes again
        // once the hub is back.
        const bool due = !health.restartAttempted && health.phaseClock.elapsed() >= m_limits.mediaGap.count();
        if ((due || health.restartFailed) && !health.restartRunning && m_realtime && m_realtime->connected()) {
            health.restartAttempted = true;
            QCoro::Task<void> restart = _restartPeer(code);
            Q_UNUSED(restart);
        }
        break;
    }
    }
}

void VoiceCallSession::_enterWeak(const QString &code)
{
    const auto found = m_health.find(code);
    if (found == m_health.end() || found->second.phase == PeerHealth::Phase::Weak)
        return;
    PeerHealth &health = found->second;
    debugLog(u"Voice connection weak, restarting: "_s + code);
    health.phase = PeerHealth::Phase::Weak;
    health.phaseClock.start();
    health.restartClock.invalidate();
    health.restartAttempted = false;
    m_status = m_roomId ? _participantName(code) + u": "_s + kWeak : kWeak;
    _notify();
}

QCoro::Task<void> VoiceCallSession::_restartPeer(QString code)
{
    const auto found = m_health.find(code);
    if (found == m_health.end() || found->second.restartRunning)
        co_return;
    found->second.restartRunning = true;
    found->second.restartFailed = false;
    QPointer<VoiceCallSession> self(this);
    bool sent = false;
    try {
        // A fresh connection, its own candidates held until the offer is out:
        // the other side answers on a fresh connection of its own.
        m_heldRemoteCandidates.remove(code);
        QPointer<webrtc::PeerConnection> peer(_addPeer(code, false, true));
        const std::optional<webrtc::SessionDescription> offer = co_await _makeOffer(code, peer);
        ensureRunning(self);
        if (offer) {
            const QString payload = _encodeDescription(*offer);
            co_await _sendSignal(code, u"offer"_s, payload);
            ensureRunning(self);
            sent = true;
            const auto health = m_health.find(code);
            if (health != m_health.end() && !health->second.restartClock.isValid())
                health->second.restartClock.start();
            co_await _releaseHeldCandidates(code);
            ensureRunning(self);
        }
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        debugLog(u"Voice connection restart offer skipped: "_s + voice_detail::describe(std::current_exception()));
        // A hub that is there and refuses the offer knows no call any more.
        if (m_realtime && m_realtime->connected()) {
            QCoro::Task<void> drop = _dropConnection(
                code, m_roomId ? _participantName(code) + u" ile ses bağlantısı koptu"_s : u"Ses bağlantısı koptu"_s,
                u"Ses bağlantısı koptu ve yeniden kurulamadı. İnternet "
                u"bağlantını kontrol et."_s);
            Q_UNUSED(drop);
            co_return;
        }
    }
    const auto health = m_health.find(code);
    if (health == m_health.end())
        co_return;
    health->second.restartRunning = false;
    // Replaced by the answer to the other side's own restart: nothing to send again.
    health->second.restartFailed = !sent && !health->second.restartClock.isValid();
}

void VoiceCallSession::_noteRestartAnswered(const QString &code)
{
    const auto found = m_health.find(code);
    if (found == m_health.end())
        return;
    PeerHealth &health = found->second;
    if (health.phase != PeerHealth::Phase::Weak) {
        // The other side noticed first: this side is weak as well until the
        // fresh connection carries audio.
        health.phase = PeerHealth::Phase::Weak;
        health.phaseClock.start();
        // Only audio from now on counts as back.
        health.sinceMedia.invalidate();
        m_status = m_roomId ? _participantName(code) + u": "_s + kWeak : kWeak;
        _notify();
    }
    health.restartFailed = false;
    health.restartAttempted = true; // the other side's restart is this one too
    health.restartClock.start();
}

QCoro::Task<void> VoiceCallSession::_handleMediaFailure(QString code, QPointer<webrtc::PeerConnection> peer, int reason)
{
    if (!peer || m_closed || _peer(code) != peer.data())
        co_return;
    const auto reasonCode = webrtc::PeerConnection::MediaFailure(reason);
    const auto health = m_health.find(code);
    if (reasonCode != webrtc::PeerConnection::MediaFailure::Refused && health != m_health.end()
        && health->second.phase != PeerHealth::Phase::Connecting) {
        // A connection that carried audio restarts rather than ends; its
        // own limits end it if it does not come back.
        _enterWeak(code);
        co_return;
    }
    m_health.erase(code);
    const QString text = mediaFailureText(reasonCode);
    debugLog(u"Voice connection carries no audio: "_s + code);
    if (!m_roomId && _peer(code) == peer.data()) {
        // Never left showing "connected": the call ends as an ended call does.
        m_error = text;
        m_status = u"Ses bağlantısı kurulamadı"_s;
        _notify();
        co_await end();
        co_return;
    }
    if (_peer(code) != peer.data())
        co_return;
    QString name = code;
    for (const auto &entry : m_participantsByCode)
        if (entry.first == code)
            name = entry.second.name();
    _closePeer(_takePeer(code), u"Failed group peer close skipped: "_s);
    m_error = text;
    m_status = name + u" ile ses bağlantısı kurulamadı"_s;
    _notify();
}

QCoro::Task<void> VoiceCallSession::_dropConnection(QString code, QString status, QString error)
{
    if (m_closed || !m_health.contains(code))
        co_return;
    m_health.erase(code);
    if (!m_roomId) {
        // The call ends as an ended call does: the microphone released, the other side told.
        m_error = error;
        m_status = status;
        _notify();
        co_await end();
        co_return;
    }
    _closePeer(_takePeer(code), u"Failed group peer close skipped: "_s);
    m_error = error;
    m_status = status;
    _notify();
}

} // namespace velkari
