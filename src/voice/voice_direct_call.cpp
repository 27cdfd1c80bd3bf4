// Direct calls: the caller's and the callee's start, the signals during the
// call, and the two candidate queues. The engine holds early candidates
// silently, so "refused" here means: the peer has no remote description yet.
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

QCoro::Task<void> VoiceCallSession::startDirect(AppUser user)
{
    if (m_active)
        co_return;
    QPointer<VoiceCallSession> self(this);
    m_active = true;
    m_closed = false;
    m_directCandidatesReady = false;
    const QString code = user.velkariCode();
    m_peerCode = code;
    _storeParticipant(VoiceRoomParticipant(code, user.label()));
    m_status = u"Mikrofon hazırlanıyor"_s;
    _notify();
    std::exception_ptr failure;
    try {
        co_await _ensureLocalStream();
        ensureRunning(self);
        const CandidateHandler handler
            = [this, code](webrtc::IceCandidate candidate) { return _sendOrQueueDirectCandidate(code, candidate); };
        m_directPeer.reset(_createPeer(handler, code));
        QPointer<webrtc::PeerConnection> peer(m_directPeer.get());
        m_subscriptions.append(connect(m_realtime, &RealtimeService::directSignals, this,
                                       [this](const DirectCallSignal &signal) { _handleDirectSignal(signal); }));
        const webrtc::SessionDescription offer = co_await peer->createOffer(audioOnly());
        ensureRunning(self);
        if (!peer)
            throw SessionGone{};
        co_await peer->setLocalDescription(offer);
        ensureRunning(self);
        const QString payload = _encodeDescription(offer);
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
    if (self)
        co_await _releaseAfterFailedStart(failure);
}

QCoro::Task<void> VoiceCallSession::answerDirect(DirectCallSignal signal)
{
    if (m_active)
        co_return;
    QPointer<VoiceCallSession> self(this);
    m_active = true;
    m_closed = false;
    m_directCandidatesReady = true; // the callee sends its candidates at once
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
        QPointer<RealtimeService> realtime = m_realtime;
        const CandidateHandler handler = [realtime, code](webrtc::IceCandidate candidate) -> QCoro::Task<void> {
            const QString payload = _encodeCandidate(candidate);
            co_await requireRealtime(realtime)->sendIceCandidate(code, payload);
        };
        m_directPeer.reset(_createPeer(handler, code));
        QPointer<webrtc::PeerConnection> peer(m_directPeer.get());
        const QString payload = _requirePayload(signal.payload());
        const webrtc::SessionDescription offer = _decodeDescription(payload, u"offer"_s);
        co_await peer->setRemoteDescription(offer);
        ensureRunning(self);
        if (!peer)
            throw SessionGone{};
        _flushDirectCandidates();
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
        m_status = u"Bağlantı kuruldu"_s;
        _notify();
    } catch (const SessionGone &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        co_await _releaseAfterFailedStart(failure);
}

QCoro::Task<void> VoiceCallSession::_handleDirectSignal(DirectCallSignal signal)
{
    if (!m_peerCode || signal.fromCode() != *m_peerCode)
        co_return;
    QPointer<VoiceCallSession> self(this);
    try {
        const QString type = signal.type();
        if (type == u"CallAnswered"_s && signal.payload()) {
            if (m_directPeer) {
                QPointer<webrtc::PeerConnection> peer(m_directPeer.get());
                const webrtc::SessionDescription answer = _decodeDescription(signal.payload(), u"answer"_s);
                co_await peer->setRemoteDescription(answer);
                ensureRunning(self);
                if (!peer || peer->mediaFailure())
                    co_return; // the failure ends the call from the event loop
                _flushDirectCandidates();
                m_directCandidatesReady = true;
                co_await _flushDirectLocalCandidates(signal.fromCode());
                ensureRunning(self);
                if (!peer || peer->mediaFailure())
                    co_return;
                m_status = u"Bağlantı kuruldu"_s;
            }
        } else if (type == u"IceCandidate"_s && signal.payload()) {
            _addDirectCandidate(_decodeCandidate(signal.payload()));
        } else if (type == u"CallRejected"_s || type == u"CallEnded"_s) {
            // Refused or ended, the microphone and the peer go at once.
            m_status = type == u"CallRejected"_s ? u"Arama reddedildi"_s : u"Arama sonlandı"_s;
            co_await disposeSession();
            if (!self)
                co_return;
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

QCoro::Task<void> VoiceCallSession::_sendOrQueueDirectCandidate(QString code, webrtc::IceCandidate candidate)
{
    if (!m_directCandidatesReady) {
        m_pendingLocalCandidates.append(candidate);
        co_return;
    }
    const QString payload = _encodeCandidate(candidate);
    co_await requireRealtime(m_realtime)->sendIceCandidate(code, payload);
}

QCoro::Task<void> VoiceCallSession::_flushDirectLocalCandidates(QString code)
{
    if (m_pendingLocalCandidates.isEmpty())
        co_return;
    QPointer<VoiceCallSession> self(this);
    const QList<webrtc::IceCandidate> held = std::exchange(m_pendingLocalCandidates, {});
    QPointer<RealtimeService> realtime = m_realtime;
    for (const webrtc::IceCandidate &candidate : held) {
        try {
            const QString payload = _encodeCandidate(candidate);
            co_await requireRealtime(realtime)->sendIceCandidate(code, payload);
        } catch (...) {
            debugLog(u"Direct local ICE candidate send skipped: "_s + voice_detail::describe(std::current_exception()));
        }
        ensureRunning(self);
    }
}

void VoiceCallSession::_addDirectCandidate(const webrtc::IceCandidate &candidate)
{
    if (!m_directPeer) {
        m_pendingRemoteCandidates.append(candidate);
        return;
    }
    if (!m_directPeer->hasRemoteDescription()) {
        debugLog(u"Direct ICE candidate queued: no remote description yet"_s);
        m_pendingRemoteCandidates.append(candidate);
        return;
    }
    try {
        m_directPeer->addIceCandidate(candidate);
    } catch (...) {
        debugLog(u"Direct ICE candidate queued: "_s + voice_detail::describe(std::current_exception()));
        m_pendingRemoteCandidates.append(candidate);
    }
}

void VoiceCallSession::_flushDirectCandidates()
{
    if (!m_directPeer || m_pendingRemoteCandidates.isEmpty())
        return;
    const QList<webrtc::IceCandidate> held = std::exchange(m_pendingRemoteCandidates, {});
    for (const webrtc::IceCandidate &candidate : held) {
        try {
            if (!m_directPeer->hasRemoteDescription())
                throw ApiException(u"no remote description yet"_s);
            m_directPeer->addIceCandidate(candidate);
        } catch (...) {
            debugLog(u"Direct ICE candidate flush skipped: "_s + voice_detail::describe(std::current_exception()));
        }
    }
}

} // namespace velkari
