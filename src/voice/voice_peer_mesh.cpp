// The mesh both kinds of session hold: one connection per other participant
// (a direct call is a mesh of one), the two candidate queues of each, and the
// negotiation: our offer, the other's offer (with the recovery from offers
// that cross) and the other's answer. The engine holds early candidates
// silently, so "refused" here means: the peer has no remote description yet.
#include "models/api_exception.h"
#include "models/debug_log.h"
#include "realtime/realtime_service.h"
#include "voice/voice_call_service.h"
#include "voice/voice_payload.h"
#include "voice/voice_session_guard.h"
#include "webrtc/peer_connection.h"

namespace velkari {

using namespace Qt::StringLiterals;
using voice_detail::audioOnly;
using voice_detail::ensureRunning;
using voice_detail::requireRealtime;
using voice_detail::SessionGone;

namespace {
// Two participants who offered at the same moment must agree on who gives
// way without talking, so the codes decide: the greater code keeps its offer,
// the other side drops its own and answers. Without our own code this side
// gives way.
bool keepsOwnOffer(const QString &ownCode, const QString &theirCode)
{
    return !ownCode.isEmpty() && ownCode > theirCode;
}
} // namespace

webrtc::PeerConnection *VoiceCallSession::_peer(const QString &code) const
{
    const auto found = m_peers.find(code);
    return found == m_peers.end() ? nullptr : found->second.connection.get();
}

webrtc::PeerConnection *VoiceCallSession::_addPeer(const QString &code, bool sendsCandidates, bool retire)
{
    webrtc::PeerConnection *created = _createPeer(code);
    MeshPeer &entry = m_peers[code];
    if (retire && entry.connection) {
        PeerPtr &slot = m_retiring[code];
        _closePeer(std::move(slot), _kindLabel() + u" peer close skipped: "_s);
        slot = std::move(entry.connection);
    }
    _closePeer(std::move(entry.connection), _kindLabel() + u" peer close skipped: "_s);
    entry.connection.reset(created);
    entry.heldLocal.clear();
    entry.sendsCandidates = sendsCandidates;
    return created;
}

VoiceCallSession::PeerPtr VoiceCallSession::_takePeer(const QString &code)
{
    const auto found = m_peers.find(code);
    if (found == m_peers.end())
        return nullptr;
    PeerPtr peer = std::move(found->second.connection);
    m_peers.erase(found);
    const auto retiring = m_retiring.find(code);
    if (retiring != m_retiring.end()) {
        _closePeer(std::move(retiring->second), _kindLabel() + u" peer close skipped: "_s);
        m_retiring.erase(retiring);
    }
    return peer;
}

QString VoiceCallSession::_kindLabel() const
{
    return m_roomId ? u"Group"_s : u"Direct"_s;
}

QCoro::Task<void> VoiceCallSession::_sendSignal(QString code, QString kind, QString payload)
{
    // Read before the wait: the session may be gone when the hub completes.
    QPointer<RealtimeService> realtime = m_realtime;
    const std::optional<qint64> roomId = m_roomId;
    if (roomId)
        co_await requireRealtime(realtime)->sendGroupSignal(*roomId, code, kind, payload);
    else
        co_await requireRealtime(realtime)->sendIceCandidate(code, payload);
}

QCoro::Task<void> VoiceCallSession::_sendOrHoldCandidate(QString code, webrtc::IceCandidate candidate)
{
    const auto found = m_peers.find(code);
    if (found == m_peers.end())
        co_return;
    if (!found->second.sendsCandidates) {
        found->second.heldLocal.append(candidate);
        co_return;
    }
    const QString payload = _encodeCandidate(candidate);
    co_await _sendSignal(code, u"candidate"_s, payload);
}

QCoro::Task<void> VoiceCallSession::_releaseHeldCandidates(QString code)
{
    const auto found = m_peers.find(code);
    if (found == m_peers.end())
        co_return;
    found->second.sendsCandidates = true;
    const QList<webrtc::IceCandidate> held = std::exchange(found->second.heldLocal, {});
    QPointer<VoiceCallSession> self(this);
    const QString failureLine = _kindLabel() + u" local ICE candidate send skipped: "_s;
    for (const webrtc::IceCandidate &candidate : held) {
        try {
            const QString payload = _encodeCandidate(candidate);
            co_await _sendSignal(code, u"candidate"_s, payload);
        } catch (...) {
            debugLog(failureLine + voice_detail::describe(std::current_exception()));
        }
        ensureRunning(self);
    }
}

void VoiceCallSession::_addRemoteCandidate(const QString &code, const webrtc::IceCandidate &candidate)
{
    webrtc::PeerConnection *peer = _peer(code);
    if (!peer) {
        m_heldRemoteCandidates[code].append(candidate);
        return;
    }
    if (!peer->hasRemoteDescription()) {
        debugLog(_kindLabel() + u" ICE candidate queued: no remote description yet"_s);
        m_heldRemoteCandidates[code].append(candidate);
        return;
    }
    try {
        peer->addIceCandidate(candidate);
    } catch (...) {
        debugLog(_kindLabel() + u" ICE candidate queued: "_s + voice_detail::describe(std::current_exception()));
        m_heldRemoteCandidates[code].append(candidate);
    }
}

void VoiceCallSession::_flushRemoteCandidates(const QString &code)
{
    webrtc::PeerConnection *peer = _peer(code);
    if (!peer || !m_heldRemoteCandidates.contains(code))
        return;
    const QList<webrtc::IceCandidate> held = m_heldRemoteCandidates.take(code);
    for (const webrtc::IceCandidate &candidate : held) {
        try {
            if (!peer->hasRemoteDescription())
                throw ApiException(u"no remote description yet"_s);
            peer->addIceCandidate(candidate);
        } catch (...) {
            debugLog(_kindLabel() + u" ICE candidate flush skipped: "_s
                     + voice_detail::describe(std::current_exception()));
        }
    }
}

QCoro::Task<std::optional<webrtc::SessionDescription>> VoiceCallSession::_makeOffer(
    QString code, QPointer<webrtc::PeerConnection> peer)
{
    QPointer<VoiceCallSession> self(this);
    // An offer from the participant may replace this peer while ours is made
    // (the collision rule in _handleRemoteOffer); this attempt then ends quietly.
    const auto current = [this, &peer, &code] { return peer && _peer(code) == peer.data(); };
    m_offersInFlight.insert(code, peer);
    std::optional<webrtc::SessionDescription> made;
    std::exception_ptr failure;
    try {
        const webrtc::SessionDescription description = co_await peer->createOffer(audioOnly());
        ensureRunning(self);
        if (current()) {
            co_await peer->setLocalDescription(description);
            ensureRunning(self);
        }
        if (current())
            made = description;
    } catch (const SessionGone &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw SessionGone{};
    if (m_offersInFlight.value(code).data() == peer.data())
        m_offersInFlight.remove(code);
    if (!current()) {
        if (failure)
            debugLog(_kindLabel() + u" offer given up: "_s + voice_detail::describe(failure));
        co_return std::nullopt;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return made;
}

QCoro::Task<void> VoiceCallSession::_handleRemoteOffer(QString code, webrtc::SessionDescription offer)
{
    QPointer<VoiceCallSession> self(this);
    QPointer<webrtc::PeerConnection> peer(_peer(code));
    if (!peer)
        throw SessionGone{};
    const QString kind = _kindLabel();
    // Our own offer to the same participant is out or being made: a collision.
    const bool offering = m_offersInFlight.value(code).data() == peer.data()
        || peer->signalingState() == webrtc::PeerConnection::SignalingState::HaveLocalOffer;
    if (offering && keepsOwnOffer(m_realtime ? m_realtime->ownCode() : QString(), code)) {
        // The other side gives way and answers ours; its offer is never applied here.
        debugLog(kind + u" offer collision: own offer kept"_s);
        co_return;
    }
    // An offer on a connection that is up: the other side restarts it.
    // webrtcbin cannot restart ICE in place, so a fresh connection answers
    // (the other side's credentials and certificate are new as well).
    const bool restart = !offering && peer->hasRemoteDescription()
        && peer->signalingState() == webrtc::PeerConnection::SignalingState::Stable;
    std::exception_ptr collision;
    if (offering) {
        collision = std::make_exception_ptr(ApiException(u"both sides offered"_s));
    } else if (restart) {
        debugLog(kind + u" connection restarted by the other side: "_s + code);
        m_heldRemoteCandidates.remove(code);
        // Our candidates wait for the answer: before it, the other side
        // would add them to the connection it is leaving.
        peer = _addPeer(code, false, true);
        co_await peer->setRemoteDescription(offer);
        ensureRunning(self);
        _noteRestartAnswered(code);
    } else {
        try {
            co_await peer->setRemoteDescription(offer);
        } catch (...) {
            collision = std::current_exception();
        }
        ensureRunning(self);
    }
    if (collision) {
        // This side drops its own offer and answers the other's with a new peer.
        debugLog(kind + u" offer collision recovered: "_s + voice_detail::describe(collision));
        m_offersInFlight.remove(code);
        // The new peer takes the colliding one's place (a connection a
        // restart keeps playing stays).
        peer = _addPeer(code, true);
        co_await peer->setRemoteDescription(offer);
        ensureRunning(self);
        _noteRestartAnswered(code); // both restarted at once: ours gave way
    }
    if (!peer)
        throw SessionGone{};
    _flushRemoteCandidates(code);
    webrtc::SessionDescription answer = co_await peer->createAnswer(audioOnly());
    ensureRunning(self);
    if (!peer)
        throw SessionGone{};
    // webrtcbin answers "active" to an "actpass" offer; a restart keeps the
    // role the call had, since libwebrtc refuses to swap it on a running
    // connection ("Failed to set SSL role").
    const auto health = m_health.find(code);
    if (health != m_health.end() && health->second.dtlsServer.value_or(false))
        answer.sdp.replace(u"a=setup:active"_s, u"a=setup:passive"_s);
    co_await peer->setLocalDescription(answer);
    ensureRunning(self);
    const QString payload = _encodeDescription(answer);
    co_await _sendSignal(code, u"answer"_s, payload);
    ensureRunning(self);
    co_await _releaseHeldCandidates(code);
    ensureRunning(self);
}

QCoro::Task<void> VoiceCallSession::_handleRemoteAnswer(QString code, webrtc::SessionDescription answer)
{
    QPointer<VoiceCallSession> self(this);
    QPointer<webrtc::PeerConnection> peer(_peer(code));
    if (!peer)
        co_return;
    co_await peer->setRemoteDescription(answer);
    ensureRunning(self);
    if (!peer)
        throw SessionGone{};
    _flushRemoteCandidates(code);
}

} // namespace velkari
