// Direct calls: the caller's and the callee's start and the signals during
// the call, over the mesh's one connection (voice_peer_mesh.cpp). The
// caller's own candidates wait for the answer; the callee's go at once.
#include "models/api_exception.h"
#include "models/app_user.h"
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

// Starts an outgoing call: microphone, then peer, then subscription, then the offer through
// callUser. It returns once the hub has taken the offer; the answer comes later as a
// "CallAnswered" signal to _handleDirectSignal, which also starts the connection watch. A session
// that is already active makes this a no-op.
QCoro::Task<void> VoiceCallSession::startDirect(AppUser user)
{
    if (m_active)
        co_return;
    QPointer<VoiceCallSession> self(this);
    m_active = true;
    m_closed = false;
    const QString code = user.velkariCode();
    m_peerCode = code;
    _storeParticipant(VoiceRoomParticipant(code, user.label()));
    m_status = u"Mikrofon hazırlanıyor"_s;
    _notify();
    // C++ allows no co_await inside a catch handler, so the exception is kept here and the awaited
    // cleanup runs after the try block.
    std::exception_ptr failure;
    try {
        co_await _ensureLocalStream();
        ensureRunning(self);
        // With false this side's candidates are held back; the "CallAnswered" branch of
        // _handleDirectSignal lets them go through _releaseHeldCandidates.
        QPointer<webrtc::PeerConnection> peer(_addPeer(code, false));
        // Connected after the peer exists, because an answer without a peer is ignored, and before
        // callUser, because the answer can arrive while that call is still being awaited.
        m_subscriptions.append(connect(m_realtime, &RealtimeService::directSignals, this,
                                       [this](const DirectCallSignal &signal) { _handleDirectSignal(signal); }));
        const std::optional<webrtc::SessionDescription> offer = co_await _makeOffer(code, peer);
        ensureRunning(self);
        if (!offer)
            throw SessionGone{};
        const QString payload = _encodeDescription(*offer);
        co_await requireRealtime(m_realtime)->callUser(code, payload);
        ensureRunning(self);
        // The answer may already have been handled while "CallUser" completed.
        if (m_status == u"Mikrofon hazırlanıyor"_s) {
            m_status = u"Arama gönderildi"_s;
            _notify();
        }
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a successful start too, then with a null failure. Only the SessionGone path
    // skips it.
    if (self)
        co_await _releaseAfterFailedStart(failure);
}

// Answers an incoming call whose signal carries the caller's offer: the offer becomes the remote
// description, the answer the local one, and then the answer goes to the hub. The signal is taken
// by value because the coroutine still reads it after its first suspension.
QCoro::Task<void> VoiceCallSession::answerDirect(DirectCallSignal signal)
{
    if (m_active)
        co_return;
    QPointer<VoiceCallSession> self(this);
    m_active = true;
    m_closed = false;
    const QString code = signal.fromCode();
    m_peerCode = code;
    _storeParticipant(VoiceRoomParticipant(code, signal.fromName().value_or(code)));
    m_status = u"Arama cevaplanıyor"_s;
    _notify();
    // Listening before the microphone opens: a "CallEnded" meanwhile ends this answer.
    m_subscriptions.append(connect(m_realtime, &RealtimeService::directSignals, this,
                                   [this](const DirectCallSignal &s) { _handleDirectSignal(s); }));
    std::exception_ptr failure;
    try {
        co_await _ensureLocalStream();
        ensureRunning(self);
        // The callee sends its candidates at once.
        QPointer<webrtc::PeerConnection> peer(_addPeer(code, true));
        const QString payload = _requirePayload(signal.payload());
        const webrtc::SessionDescription offer = _decodeDescription(payload, u"offer"_s);
        co_await peer->setRemoteDescription(offer);
        ensureRunning(self);
        // The session can outlive this peer, so the peer is tested on its own after each wait
        // before it is used again.
        if (!peer)
            throw SessionGone{};
        // Must follow setRemoteDescription: WebRTC takes a candidate only against a remote
        // description, and the subscription above can deliver candidates while the microphone is
        // still opening.
        _flushRemoteCandidates(code);
        const webrtc::SessionDescription answer = co_await peer->createAnswer(audioOnly());
        ensureRunning(self);
        if (!peer)
            throw SessionGone{};
        co_await peer->setLocalDescription(answer);
        ensureRunning(self);
        const QString answerPayload = _encodeDescription(answer);
        co_await requireRealtime(m_realtime)->answerCall(code, answerPayload);
        ensureRunning(self);
        if (!peer || peer->mediaFailure())
            co_return;
        // Started only once the answer is out, so the connect limit does not count the time the
        // microphone or the hub took.
        _watchConnecting(code);
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        co_await _releaseAfterFailedStart(failure);
}

// Handles what the other side sends during the call. Signals from anyone but m_peerCode are
// dropped, and a type that matches no branch only causes a notification. An exception becomes the
// session's error text and does not by itself end the call.
QCoro::Task<void> VoiceCallSession::_handleDirectSignal(DirectCallSignal signal)
{
    if (!m_peerCode || signal.fromCode() != *m_peerCode)
        co_return;
    QPointer<VoiceCallSession> self(this);
    try {
        const QString type = signal.type();
        const QString code = signal.fromCode();
        if (type == u"CallAnswered"_s && signal.payload()) {
            if (_peer(code)) {
                QPointer<webrtc::PeerConnection> peer(_peer(code));
                const webrtc::SessionDescription answer = _decodeDescription(signal.payload(), u"answer"_s);
                co_await _handleRemoteAnswer(code, answer);
                ensureRunning(self);
                if (!peer || peer->mediaFailure())
                    co_return; // the failure ends the call from the event loop
                co_await _releaseHeldCandidates(code);
                ensureRunning(self);
                if (!peer || peer->mediaFailure())
                    co_return;
                _watchConnecting(code);
            }
        } else if (type == u"IceCandidate"_s && signal.payload()) {
            // A description in a candidate's place renegotiates the call (a restart).
            const std::optional<webrtc::SessionDescription> description = _renegotiation(*signal.payload());
            if (description && description->type == u"offer"_s) {
                co_await _handleRemoteOffer(code, *description);
                ensureRunning(self);
            } else if (description && description->type == u"answer"_s) {
                co_await _handleRemoteAnswer(code, *description);
                ensureRunning(self);
            } else {
                _addRemoteCandidate(code, _decodeCandidate(signal.payload()));
            }
        } else if (type == u"CallRejected"_s || type == u"CallEnded"_s) {
            // Refused or ended, the microphone and the peer go at once.
            m_status = type == u"CallRejected"_s ? u"Arama reddedildi"_s : u"Arama sonlandı"_s;
            // Only the object's existence is tested after this wait: the session is over by
            // intent, and _notify still has to show the status set above.
            co_await disposeSession();
            if (!self)
                co_return;
        }
        _notify();
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        // An error that arrives after the session closed is dropped, so it cannot replace the
        // closing status.
        if (!self || m_closed)
            co_return;
        _setError(std::current_exception());
    }
}

} // namespace velkari
