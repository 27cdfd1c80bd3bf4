// Group voice rooms: joining, the room events, the offer rule (the newcomer
// offers to everyone already there), recovery from colliding offers, and the
// per-participant candidate queue.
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
// Two participants who joined at the same moment both offer. Both sides
// must agree on who gives way without talking, so the codes decide: the
// greater code keeps its offer, the other side drops its own and answers.
// Without our own code this side gives way.
bool keepsOwnOffer(const QString &ownCode, const QString &theirCode)
{
    // Both sides compare the same two codes from opposite ends, so exactly one keeps its offer.
    // With "B7" here and "A3" there, this side gets true, while the other evaluates "A3" > "B7",
    // gets false and answers.
    return !ownCode.isEmpty() && ownCode > theirCode;
}

// The server may count the user among the room's participants; an offer to
// oneself would only come back as a signal from oneself.
bool isOwnCode(const RealtimeService *realtime, const QString &code)
{
    return realtime && !code.isEmpty() && code == realtime->ownCode();
}
} // namespace

// Sets up the microphone and the subscriptions, then joins. The peers are not made here but in
// _handleRoomEvent and _handleGroupSignal, as events and signals come in.
QCoro::Task<void> VoiceCallSession::joinGroupRoom(qint64 roomId)
{
    // Tested and set without a suspension in between, so a second join or a direct call started
    // meanwhile returns at once.
    if (m_active)
        co_return;
    QPointer<VoiceCallSession> self(this);
    m_active = true;
    m_closed = false;
    m_roomId = roomId;
    m_status = u"Sesli odaya katılıyor"_s;
    _notify();
    std::exception_ptr failure;
    try {
        co_await _ensureLocalStream();
        ensureRunning(self);
        // Subscribed before the join, so the events that answer it are not missed.
        RealtimeService *realtime = requireRealtime(m_realtime);
        m_subscriptions.append(connect(realtime, &RealtimeService::groupRoomEvents, this,
                                       [this](const GroupVoiceRoomEvent &event) { _handleRoomEvent(event); }));
        m_subscriptions.append(connect(realtime, &RealtimeService::groupSignals, this,
                                       [this](const GroupVoiceSignal &signal) { _handleGroupSignal(signal); }));
        co_await realtime->joinGroupRoom(roomId);
        ensureRunning(self);
        m_status = u"Sesli odadasın"_s;
        _notify();
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        co_await _releaseAfterFailedStart(failure);
}

// Decides who offers. The list of those present makes this side offer to each of them, while a
// later arrival is given a peer that waits for the newcomer's offer.
QCoro::Task<void> VoiceCallSession::_handleRoomEvent(GroupVoiceRoomEvent event)
{
    if (!m_roomId || event.roomId() != *m_roomId)
        co_return;
    QPointer<VoiceCallSession> self(this);
    try {
        switch (event.type()) {
        case GroupVoiceRoomEventType::participants: {
            const QList<VoiceRoomParticipant> list = event.participants();
            for (const VoiceRoomParticipant &participant : list) {
                // A participant without a code cannot be addressed.
                if (participant.velkariCode().isEmpty() || isOwnCode(m_realtime, participant.velkariCode()))
                    continue;
                // Awaited one at a time, so the offer to one participant is finished before the
                // next is begun. A participant who already has a peer gets no second offer.
                co_await _connectToParticipant(participant, true);
                ensureRunning(self);
            }
            break;
        }
        case GroupVoiceRoomEventType::participantJoined: {
            const std::optional<VoiceRoomParticipant> participant = event.participant();
            if (participant && !participant->velkariCode().isEmpty()
                && !isOwnCode(m_realtime, participant->velkariCode())) {
                _storeParticipant(*participant);
                m_status = participant->name() + u" odaya katıldı"_s;
                // With false, no offer goes out. The peer stands ready, and candidates that
                // overtake the newcomer's offer are queued until its remote description is set.
                co_await _connectToParticipant(*participant, false);
                ensureRunning(self);
            }
            break;
        }
        case GroupVoiceRoomEventType::participantLeft: {
            const QString code = event.participantCode().value_or(QString());
            std::erase_if(m_participantsByCode, [&code](const auto &entry) { return entry.first == code; });
            // Taking the peer out of the map first means an offer still being made for this code
            // sees that its peer is no longer current and ends quietly.
            _closePeer(_takeGroupPeer(code), u"Participant peer close skipped: "_s);
            break;
        }
        case GroupVoiceRoomEventType::joined:
            m_status = u"Sesli odadasın"_s;
            break;
        case GroupVoiceRoomEventType::invitation:
            break;
        }
        _notify();
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        if (!self || m_closed)
            co_return;
        _setError(std::current_exception());
    }
}

// Returns a borrowed pointer, or null for an unknown code. The map keeps ownership, so code that
// holds the result across a co_await wraps it in a QPointer.
webrtc::PeerConnection *VoiceCallSession::_groupPeer(const QString &code) const
{
    const auto found = m_groupPeers.find(code);
    return found == m_groupPeers.end() ? nullptr : found->second.get();
}

// Hands ownership to the caller and erases the entry, so a later _connectToParticipant for this
// code builds a new peer instead of finding the old one.
VoiceCallSession::PeerPtr VoiceCallSession::_takeGroupPeer(const QString &code)
{
    const auto found = m_groupPeers.find(code);
    if (found == m_groupPeers.end())
        return nullptr;
    PeerPtr peer = std::move(found->second);
    m_groupPeers.erase(found);
    return peer;
}

// Returns the existing peer for this code or makes one, and with offer set also sends the offer.
// Without it the body has no co_await, so the peer is in the map before the caller goes on.
QCoro::Task<webrtc::PeerConnection *> VoiceCallSession::_connectToParticipant(VoiceRoomParticipant participant,
                                                                              bool offer)
{
    const QString code = participant.velkariCode();
    // Keeps one peer per code. No suspension lies between this lookup and the insertion below, so
    // two overlapping handlers cannot both create one.
    if (webrtc::PeerConnection *existing = _groupPeer(code))
        co_return existing;
    _storeParticipant(participant);
    if (!m_roomId)
        throw ApiException(u"Sesli oda bulunamadı."_s);
    // Copied because the handler and the steps after each suspension need the room this attempt
    // began with, whatever m_roomId holds by then.
    const qint64 roomId = *m_roomId;
    QPointer<VoiceCallSession> self(this);
    QPointer<RealtimeService> realtime = m_realtime;
    // Holds no pointer to the session: a candidate found late reaches the service through the
    // QPointer, with its own copies of the room and the code.
    const CandidateHandler handler = [realtime, roomId, code](webrtc::IceCandidate candidate) -> QCoro::Task<void> {
        const QString payload = _encodeCandidate(candidate);
        co_await requireRealtime(realtime)->sendGroupSignal(roomId, code, u"candidate"_s, payload);
    };
    webrtc::PeerConnection *created = _createPeer(handler, code);
    m_groupPeers[code].reset(created);
    if (!offer)
        co_return created;
    QPointer<webrtc::PeerConnection> peer(created);
    // An offer from the participant may replace this peer while ours is made
    // (the collision rule in _handleGroupSignal); this attempt then ends quietly.
    const auto current = [this, &peer, &code] { return peer && _groupPeer(code) == peer.data(); };
    // Entered before createOffer so that an offer arriving during the next two awaits is
    // recognised as a collision, although the signalling state does not show one yet.
    m_offersInFlight.insert(code, peer);
    std::exception_ptr failure;
    try {
        const webrtc::SessionDescription description = co_await peer->createOffer(audioOnly());
        ensureRunning(self);
        if (current()) {
            co_await peer->setLocalDescription(description);
            ensureRunning(self);
        }
        if (current()) {
            // From here the local description is set, and _handleGroupSignal can recognise the
            // pending offer by HaveLocalOffer instead.
            m_offersInFlight.remove(code);
            const QString payload = _encodeDescription(description);
            co_await requireRealtime(m_realtime)->sendGroupSignal(roomId, code, u"offer"_s, payload);
            ensureRunning(self);
        }
    } catch (const SessionGone &) {
        // Passed on unchanged so the calling handler ends silently; caught below it would be
        // treated as a failed offer and reported.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before any use of members, since the lambda current and the map both reach
    // through this.
    if (!self)
        throw SessionGone{};
    // Another attempt may have registered a newer peer under the same code, so the entry is
    // removed only if it still names this one.
    if (m_offersInFlight.value(code).data() == peer.data())
        m_offersInFlight.remove(code);
    // This peer was replaced or its participant left, so an error from it no longer matters and is
    // just logged. The result is whatever peer the map holds now, which can be null.
    if (!current()) {
        if (failure)
            debugLog(u"Group offer given up: "_s + voice_detail::describe(failure));
        co_return _groupPeer(code);
    }
    if (failure) {
        // A peer whose offer failed must leave the map, or the lookup at the top would return it
        // for every later attempt to reach this participant.
        _closePeer(_takeGroupPeer(code), u"Failed group peer close skipped: "_s);
        std::rethrow_exception(failure);
    }
    co_return peer.data();
}

// Handles offer, answer and candidate from one participant. All three first get that participant's
// peer, made on demand, so a signal that arrives before the matching room event is still served.
QCoro::Task<void> VoiceCallSession::_handleGroupSignal(GroupVoiceSignal signal)
{
    if (!m_roomId || signal.roomId() != *m_roomId || signal.fromCode().isEmpty()
        || isOwnCode(m_realtime, signal.fromCode()))
        co_return;
    QPointer<VoiceCallSession> self(this);
    const QString code = signal.fromCode();
    const qint64 roomId = *m_roomId;
    try {
        const VoiceRoomParticipant sender(code, signal.fromName().value_or(code));
        // Passing false keeps this side from offering in reply to a signal; an incoming offer must
        // be answered, not countered.
        webrtc::PeerConnection *found = co_await _connectToParticipant(sender, false);
        ensureRunning(self);
        QPointer<webrtc::PeerConnection> peer(found);
        if (!peer)
            throw SessionGone{};
        const QString kind = signal.kind();
        if (kind == u"offer"_s) {
            const webrtc::SessionDescription offer = _decodeDescription(signal.payload(), u"offer"_s);
            // Our own offer to the same participant is out or being made: a collision.
            const bool offering = m_offersInFlight.value(code).data() == peer.data()
                || peer->signalingState() == webrtc::PeerConnection::SignalingState::HaveLocalOffer;
            if (offering && keepsOwnOffer(m_realtime ? m_realtime->ownCode() : QString(), code)) {
                // The other side gives way and answers ours; its offer is never applied here.
                debugLog(u"Group offer collision: own offer kept"_s);
                // The own peer stays untouched, and its candidates keep waiting in the queue until
                // the other side's answer is applied.
                co_return;
            }
            std::exception_ptr collision;
            // Known collisions and offers the engine refuses are both turned into an exception, so
            // one recovery path serves them. With own code "A3" and an offer from "B7",
            // keepsOwnOffer is false and the first branch is taken.
            if (offering) {
                collision = std::make_exception_ptr(ApiException(u"both sides offered"_s));
            } else {
                try {
                    co_await peer->setRemoteDescription(offer);
                } catch (...) {
                    collision = std::current_exception();
                }
                // Placed after the inner catch (...), which would otherwise take SessionGone for a
                // refused offer and start a recovery on a session that has ended.
                ensureRunning(self);
            }
            if (collision) {
                // This side drops its own offer and answers the other's with a new peer.
                debugLog(u"Group offer collision recovered: "_s + voice_detail::describe(collision));
                m_offersInFlight.remove(code);
                // The map may have changed while setRemoteDescription was awaited, so the peer is
                // closed only if it is still the current one; a newer peer is left alone.
                if (peer && _groupPeer(code) == peer.data())
                    _closePeer(_takeGroupPeer(code), u"Colliding group peer close skipped: "_s);
                // Finds no entry after the removal and therefore builds a new peer. Candidates
                // queued under this code are kept apart from the peer, so they survive the
                // exchange and are flushed into the new one.
                webrtc::PeerConnection *fresh = co_await _connectToParticipant(sender, false);
                ensureRunning(self);
                peer = fresh;
                co_await peer->setRemoteDescription(offer);
                ensureRunning(self);
            }
            if (!peer)
                throw SessionGone{};
            // Placed after both ways of applying the offer, because the flush discards candidates
            // that a peer without a remote description cannot take.
            _flushGroupCandidates(code);
            const webrtc::SessionDescription answer = co_await peer->createAnswer(audioOnly());
            ensureRunning(self);
            if (!peer)
                throw SessionGone{};
            co_await peer->setLocalDescription(answer);
            ensureRunning(self);
            const QString payload = _encodeDescription(answer);
            co_await requireRealtime(m_realtime)->sendGroupSignal(roomId, code, u"answer"_s, payload);
            ensureRunning(self);
        } else if (kind == u"answer"_s) {
            const webrtc::SessionDescription answer = _decodeDescription(signal.payload(), u"answer"_s);
            co_await peer->setRemoteDescription(answer);
            ensureRunning(self);
            // An applied answer gives the offering side its remote description, so candidates that
            // arrived ahead of the answer can now be added.
            _flushGroupCandidates(code);
        } else if (kind == u"candidate"_s) {
            _addGroupCandidate(code, _decodeCandidate(signal.payload()));
        }
        _notify();
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        if (!self || m_closed)
            co_return;
        _setError(std::current_exception());
    }
}

// The queue is keyed by participant code, not by peer. The list for a code is created by the first
// candidate that has to wait.
void VoiceCallSession::_addGroupCandidate(const QString &code, const webrtc::IceCandidate &candidate)
{
    webrtc::PeerConnection *peer = _groupPeer(code);
    if (!peer) {
        m_pendingGroupCandidates[code].append(candidate);
        return;
    }
    if (!peer->hasRemoteDescription()) {
        debugLog(u"Group ICE candidate queued: no remote description yet"_s);
        m_pendingGroupCandidates[code].append(candidate);
        return;
    }
    try {
        peer->addIceCandidate(candidate);
    } catch (...) {
        debugLog(u"Group ICE candidate queued: "_s + voice_detail::describe(std::current_exception()));
        // A refused candidate gets another try at the next flush for this code, where a second
        // refusal drops it.
        m_pendingGroupCandidates[code].append(candidate);
    }
}

void VoiceCallSession::_flushGroupCandidates(const QString &code)
{
    // take removes the whole entry and yields an empty list for an unknown code, so no candidate
    // is applied twice by a later flush.
    const QList<webrtc::IceCandidate> held = m_pendingGroupCandidates.take(code);
    webrtc::PeerConnection *peer = _groupPeer(code);
    if (!peer || held.isEmpty())
        return;
    for (const webrtc::IceCandidate &candidate : held) {
        try {
            // Throwing sends this case through the same catch as an engine refusal: the candidate
            // is logged and skipped, and the loop goes on.
            if (!peer->hasRemoteDescription())
                throw ApiException(u"no remote description yet"_s);
            peer->addIceCandidate(candidate);
        } catch (...) {
            debugLog(u"Group ICE candidate flush skipped: "_s + voice_detail::describe(std::current_exception()));
        }
    }
}

} // namespace velkari
