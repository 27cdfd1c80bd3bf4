// Group voice rooms: joining, the room events and the offer rule (the
// newcomer offers to everyone already there), over the mesh's connection per
// participant (voice_peer_mesh.cpp: candidates, negotiation, colliding offers).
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
// The server may count the user among the room's participants; an offer to
// oneself would only come back as a signal from oneself.
bool isOwnCode(const RealtimeService *realtime, const QString &code)
{
    // An empty code counts as not one's own, as does any code without a realtime service; callers
    // therefore test for an empty code separately.
    return realtime && !code.isEmpty() && code == realtime->ownCode();
}
} // namespace

// Joins a room and leaves the connecting to the event handlers: the participants event makes this
// side offer to those already there, and later newcomers offer to it. Like a direct call, it does
// nothing while a session is active.
QCoro::Task<void> VoiceCallSession::joinGroupRoom(qint64 roomId)
{
    if (m_active)
        co_return;
    QPointer<VoiceCallSession> self(this);
    m_active = true;
    m_closed = false;
    // Set before the join is sent, since _handleRoomEvent and _handleGroupSignal drop everything
    // while there is no room id or a different one.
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
    // Awaited outside the catch handler, where co_await is not allowed. A successful join passes
    // here as well, with a null failure.
    if (self)
        co_await _releaseAfterFailedStart(failure);
}

// Applies one room event to the mesh. Each handler is a coroutine of its own, so another event or
// signal can run while this one waits; that is why the session is checked again after each wait.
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
                // One participant after another: with three others in the room, the second
                // connection is begun only when the first offer has been sent. Somebody who
                // already has a peer is passed over without a new offer.
                co_await _connectToParticipant(participant, true);
                ensureRunning(self);
            }
            break;
        }
        case GroupVoiceRoomEventType::participantJoined: {
            const std::optional<VoiceRoomParticipant> participant = event.participant();
            if (participant && !participant->velkariCode().isEmpty()
                && !isOwnCode(m_realtime, participant->velkariCode())) {
                // Stored here although _connectToParticipant stores too: that method returns early
                // when a peer exists, and a signal that overtook this event may have created one
                // with only the code as its name.
                _storeParticipant(*participant);
                m_status = participant->name() + u" odaya katıldı"_s;
                co_await _connectToParticipant(*participant, false);
                ensureRunning(self);
            }
            break;
        }
        case GroupVoiceRoomEventType::participantLeft: {
            const QString code = event.participantCode().value_or(QString());
            std::erase_if(m_participantsByCode, [&code](const auto &entry) { return entry.first == code; });
            // The health entry is not removed here; the next _checkPeer finds no peer for the code
            // and erases it.
            _closePeer(_takePeer(code), u"Participant peer close skipped: "_s);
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

// Returns the participant's peer, creating it if needed, and sends an offer only when asked to and
// only for a peer made here. With offer false the new peer waits for the other side's offer. The
// result can be null, or a different peer than the one created, if the connection was removed or
// replaced during a wait.
QCoro::Task<webrtc::PeerConnection *> VoiceCallSession::_connectToParticipant(VoiceRoomParticipant participant,
                                                                              bool offer)
{
    const QString code = participant.velkariCode();
    if (webrtc::PeerConnection *existing = _peer(code))
        co_return existing;
    _storeParticipant(participant);
    if (!m_roomId)
        throw ApiException(u"Sesli oda bulunamadı."_s);
    QPointer<VoiceCallSession> self(this);
    // With true this side's candidates go out at once instead of being held, as they are for a
    // direct caller.
    webrtc::PeerConnection *created = _addPeer(code, true);
    if (!offer)
        co_return created;
    QPointer<webrtc::PeerConnection> peer(created);
    std::exception_ptr failure;
    try {
        const std::optional<webrtc::SessionDescription> description = co_await _makeOffer(code, peer);
        ensureRunning(self);
        if (!description)
            co_return _peer(code); // replaced by the answer to the participant's own offer
        const QString payload = _encodeDescription(*description);
        co_await _sendSignal(code, u"offer"_s, payload);
        ensureRunning(self);
    } catch (const SessionGone &) {
        // Passed on untouched, so the calling handler ends quietly instead of showing an error.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw SessionGone{};
    // Checked before the failure: if another peer took this one's place meanwhile, the failed
    // offer no longer matters and the current peer must not be closed.
    if (!peer || _peer(code) != peer.data())
        co_return _peer(code);
    if (failure) {
        // Without this the dead peer would stay registered, and later calls for the same code
        // would return it as an existing connection.
        _closePeer(_takePeer(code), u"Failed group peer close skipped: "_s);
        std::rethrow_exception(failure);
    }
    co_return peer.data();
}

// Handles an offer, answer or candidate from one participant. Any of them may be the first sign of
// that participant, so a peer is ensured before the kind is looked at, without an offer from this
// side.
QCoro::Task<void> VoiceCallSession::_handleGroupSignal(GroupVoiceSignal signal)
{
    if (!m_roomId || signal.roomId() != *m_roomId || signal.fromCode().isEmpty()
        || isOwnCode(m_realtime, signal.fromCode()))
        co_return;
    QPointer<VoiceCallSession> self(this);
    const QString code = signal.fromCode();
    try {
        const VoiceRoomParticipant sender(code, signal.fromName().value_or(code));
        webrtc::PeerConnection *found = co_await _connectToParticipant(sender, false);
        ensureRunning(self);
        // The returned pointer may be null, which ends the handling without an error text.
        QPointer<webrtc::PeerConnection> peer(found);
        if (!peer)
            throw SessionGone{};
        const QString kind = signal.kind();
        if (kind == u"offer"_s) {
            const webrtc::SessionDescription offer = _decodeDescription(signal.payload(), u"offer"_s);
            co_await _handleRemoteOffer(code, offer);
            ensureRunning(self);
            // Safe to repeat: _watchConnecting creates the health entry only once, so a second
            // offer for the same code does not restart the connect limit's clock.
            _watchConnecting(code);
        } else if (kind == u"answer"_s) {
            const webrtc::SessionDescription answer = _decodeDescription(signal.payload(), u"answer"_s);
            co_await _handleRemoteAnswer(code, answer);
            ensureRunning(self);
            _watchConnecting(code);
        } else if (kind == u"candidate"_s) {
            // A candidate starts no watch, as the connect limit counts from the handling of an
            // offer or answer.
            _addRemoteCandidate(code, _decodeCandidate(signal.payload()));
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

} // namespace velkari
