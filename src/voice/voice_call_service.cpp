// The part every session shares: state, notification, microphone, peer
// creation, remote audio, volumes, mute and the two ways a session ends.
#include "voice/voice_call_service.h"

#include "models/api_exception.h"
#include "models/debug_log.h"
#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "models/settings.h"
#include "realtime/realtime_service.h"
#include "voice/voice_session_guard.h"
#include "webrtc/call_stats.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/engine_error.h"
#include "webrtc/local_audio_stream.h"
#include "webrtc/media_devices.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"
#include "webrtc/stun_probe.h"

#include <QCoroSignal>

#include <QVariantList>
#include <algorithm>

namespace velkari {

using namespace Qt::StringLiterals;
using voice_detail::ensureRunning;
using voice_detail::SessionGone;

namespace voice_detail {
QString describe(std::exception_ptr error)
{
    return failureLogText(error);
}

webrtc::OfferOptions audioOnly()
{
    return webrtc::OfferOptions::fromMap({{u"offerToReceiveAudio"_s, true}, {u"offerToReceiveVideo"_s, false}});
}

// The returned pointer is not owned and, unlike the QPointer, does not turn null when the service
// goes. Use it at once and do not keep it across a co_await.
RealtimeService *requireRealtime(const QPointer<RealtimeService> &realtime)
{
    if (!realtime)
        throw ApiException(u"Gerçek zamanlı bağlantı yok."_s);
    return realtime.data();
}

} // namespace voice_detail

namespace {
// Runs a candidate send to its end without anyone waiting for it.
void sendCandidateDetached(QCoro::Task<void> send)
{
    ignoreFuture(std::move(send), u"ICE candidate send skipped"_s);
}

// How long a call start waits for the STUN servers to answer: a server that
// is down costs this once per call, not the call.
constexpr std::chrono::milliseconds kStunProbeTimeout{700};

// Gives each URL its own server entry: two URLs make a list of two maps with one "urls" value
// each, and an empty list makes an empty server list.
webrtc::PeerConnectionConfig peerConfig(const QStringList &stunServers)
{
    QVariantList servers;
    for (const QString &url : stunServers)
        servers.append(QVariantMap{{u"urls"_s, url}});
    return webrtc::PeerConnectionConfig::fromMap({{u"iceServers"_s, servers}, {u"sdpSemantics"_s, u"unified-plan"_s}});
}
} // namespace

VoiceCallSession::VoiceCallSession(RealtimeService *realtime, webrtc::AudioConfig audio, QObject *parent)
    : QObject(parent)
    , m_realtime(realtime)
    , m_devices(std::make_unique<webrtc::MediaDevices>(audio))
    , m_status(u"Hazırlanıyor"_s)
{
    // The baseline for the first _publish: without it the initial status would differ from an
    // empty snapshot and be reported as a change.
    m_published = _published();
    connect(&m_watchTimer, &QTimer::timeout, this, &VoiceCallSession::_checkPeers);
}

VoiceCallSession::~VoiceCallSession()
{
    // Set first so that nothing during the teardown can schedule or publish a notification. No hub
    // signal is sent from here; end() is the way to tell the other side.
    m_disposed = true;
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        QObject::disconnect(subscription);
    // Peers and renderers go before the stream and the devices they use.
    m_peers.clear();
    m_retiring.clear();
    m_renderers.clear();
    m_localStream.reset();
}

QList<VoiceRoomParticipant> VoiceCallSession::participants() const
{
    QList<VoiceRoomParticipant> out;
    for (const auto &entry : m_participantsByCode)
        out.append(entry.second);
    return out;
}

QList<webrtc::AudioRenderer *> VoiceCallSession::remoteRenderers() const
{
    QList<webrtc::AudioRenderer *> out;
    for (const auto &entry : m_renderers)
        out.append(entry.second.get());
    return out;
}

webrtc::AudioRenderer *VoiceCallSession::rendererFor(const QString &code) const
{
    for (const auto &entry : m_renderers)
        if (entry.first == code)
            return entry.second.get();
    return nullptr;
}

double VoiceCallSession::volumeFor(const QString &code) const
{
    // A participant whose volume was never set plays at full volume.
    return m_volumes.value(code, 1.0);
}

QVariant VoiceCallSession::errorValue() const
{
    return m_error ? QVariant(*m_error) : QVariant();
}

QVariant VoiceCallSession::peerCodeValue() const
{
    return m_peerCode ? QVariant(*m_peerCode) : QVariant();
}

QVariant VoiceCallSession::roomIdValue() const
{
    return m_roomId ? QVariant(*m_roomId) : QVariant();
}

QVariantList VoiceCallSession::participantsValue() const
{
    QVariantList out;
    for (const auto &entry : m_participantsByCode)
        out.append(QVariant::fromValue(entry.second));
    return out;
}

QList<QObject *> VoiceCallSession::remoteRendererObjects() const
{
    QList<QObject *> out;
    for (const auto &entry : m_renderers)
        out.append(entry.second.get());
    return out;
}

void VoiceCallSession::_storeParticipant(const VoiceRoomParticipant &participant)
{
    // An update replaces the entry in place, so a participant who is stored again keeps their
    // position in the list; only a new code is appended.
    for (auto &entry : m_participantsByCode) {
        if (entry.first == participant.velkariCode()) {
            entry.second = participant;
            return;
        }
    }
    m_participantsByCode.emplace_back(participant.velkariCode(), participant);
}

void VoiceCallSession::_notify()
{
    if (m_disposed || m_notifyScheduled)
        return;
    // One notification after the current turn, however many changes it holds.
    m_notifyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before publishing, so a change that a listener makes during _publish
            // schedules a notification of its own instead of being swallowed.
            m_notifyScheduled = false;
            if (!m_disposed)
                _publish();
        },
        Qt::QueuedConnection);
}

VoiceCallSession::Published VoiceCallSession::_published() const
{
    return Published{m_status, m_error,    m_muted,  m_pushToTalk,   m_talking,        microphoneOpen(),
                     m_active, m_peerCode, m_roomId, participants(), remoteRenderers()};
}

void VoiceCallSession::_publish()
{
    // Compares the state at the end of the turn with what was last published, so intermediate
    // values are not seen. Muting an open microphone reports muted and microphoneOpen; muting and
    // unmuting within one turn reports neither, only `changed`.
    const Published before = std::exchange(m_published, _published());
    const Published &now = m_published;
    // A listener may close the call and let the session go: stop then.
    QPointer<VoiceCallSession> self(this);
    const auto emitIf = [this, &self](bool differs, void (VoiceCallSession::*signal)()) {
        if (differs && self && !m_disposed)
            (this->*signal)();
    };
    emitIf(before.status != now.status, &VoiceCallSession::statusChanged);
    emitIf(before.error != now.error, &VoiceCallSession::errorChanged);
    emitIf(before.muted != now.muted, &VoiceCallSession::mutedChanged);
    emitIf(before.pushToTalk != now.pushToTalk, &VoiceCallSession::pushToTalkChanged);
    emitIf(before.talking != now.talking, &VoiceCallSession::talkingChanged);
    emitIf(before.microphoneOpen != now.microphoneOpen, &VoiceCallSession::microphoneOpenChanged);
    emitIf(before.active != now.active, &VoiceCallSession::activeChanged);
    emitIf(before.peerCode != now.peerCode, &VoiceCallSession::peerCodeChanged);
    emitIf(before.roomId != now.roomId, &VoiceCallSession::roomIdChanged);
    emitIf(before.participants != now.participants, &VoiceCallSession::participantsChanged);
    emitIf(before.renderers != now.renderers, &VoiceCallSession::remoteRenderersChanged);
    // Every turn that asked for a notification gets one, as listeners of the
    // whole session (volumes, levels) expect.
    if (self && !m_disposed)
        emit changed();
}

// Only records the failure and asks for a notification. Nothing is released, so toggleMute can
// report an error while the call goes on, and a failed start has to dispose of the session
// separately.
void VoiceCallSession::_setError(std::exception_ptr error)
{
    m_error = voice_detail::describe(error);
    m_status = u"Bağlantı kurulamadı"_s;
    _notify();
}

QCoro::Task<void> VoiceCallSession::_releaseAfterFailedStart(std::exception_ptr failure)
{
    // A session the user closed meanwhile shows no error.
    if (!failure || m_closed)
        co_return;
    // disposeSession leaves the status and the error text alone, so what is set here is still
    // shown after the release.
    _setError(failure);
    co_await disposeSession();
}

// Opens the microphone once per session, first with voice processing where the configuration asks
// for it and then with plain constraints. The STUN probe runs alongside, and the stream is stored
// only after both have finished.
QCoro::Task<void> VoiceCallSession::_ensureLocalStream()
{
    if (m_localStream)
        co_return;
    // The session may be destroyed during any co_await below. The QPointer then turns null, which
    // is why ensureRunning gets it after each wait, before a member is touched.
    QPointer<VoiceCallSession> self(this);
    // webrtcbin takes one STUN server: ask them all while the microphone opens
    // and hand it one that answers.
    if (!m_stunProbe && m_stunServers.isEmpty()) {
        m_stunProbe = std::make_unique<webrtc::StunProbe>();
        connect(m_stunProbe.get(), &webrtc::StunProbe::finished, this,
                [this](const QStringList &ranked) { m_stunServers = ranked; });
        m_stunProbe->start(Settings::current().stunServers(), kStunProbeTimeout);
    }
    std::unique_ptr<webrtc::LocalAudioStream> stream;
    std::exception_ptr failure;
    if (m_devices->config().voiceProcessing) {
        try {
            stream = co_await m_devices->getUserMedia(webrtc::MediaConstraints::processed());
        } catch (...) {
            // Kept for later and not handled here, because C++ does not allow co_await inside a
            // catch block and the plain attempt has to wait as well.
            failure = std::current_exception();
        }
        ensureRunning(self);
    }
    // Without voice processing the first attempt was skipped, so there is no failure to log and
    // this is the only attempt.
    if (!stream) {
        if (failure)
            debugLog(u"Advanced microphone constraints skipped: "_s + voice_detail::describe(failure));
        try {
            stream = co_await m_devices->getUserMedia(webrtc::MediaConstraints::plain());
        } catch (...) {
            debugLog(u"Microphone open failed: "_s + voice_detail::describe(std::current_exception()));
        }
        ensureRunning(self);
    }
    try {
        // A failure to switch the speakerphone is only logged; the call can go on without it.
        m_devices->setSpeakerphoneOn(true);
    } catch (...) {
        debugLog(u"Speakerphone setup skipped: "_s + voice_detail::describe(std::current_exception()));
    }
    // A failed plain attempt was only logged above, so an empty stream is the sign of failure, and
    // the user gets one message whatever the cause was.
    if (!stream)
        throw ApiException(u"Mikrofon açılamadı. Uygulama mikrofon iznini kontrol et."_s);
    // Only a running probe is awaited, since waiting for a signal that has already fired would
    // wait for another one. With a microphone that opens in 200 ms, about 500 of the 700 ms remain
    // to wait; with one that takes 900 ms, none.
    if (m_stunProbe && !m_stunProbe->done()) {
        auto ranked = qCoro(m_stunProbe.get(), &webrtc::StunProbe::finished);
        co_await std::move(ranked);
        ensureRunning(self);
    }
    if (m_localStream) // another flow of this session opened it meanwhile
        co_return;
    m_localStream = std::move(stream);
    // The user may have muted or switched to push to talk before the stream existed. Those flags
    // take effect on it here.
    _applyMicrophone();
}

// Builds a connection that carries the microphone and wires its signals to this session.
// _ensureLocalStream must have finished first. The caller owns the returned pointer and has to
// store it under `code`, because the handlers below look it up there.
webrtc::PeerConnection *VoiceCallSession::_createPeer(const QString &code)
{
    if (!m_localStream)
        throw ApiException(u"Mikrofon hazır değil."_s);
    PeerPtr peer;
    try {
        // An empty list means the probe has named no server, so the configured ones are used as
        // they are.
        peer = m_devices->createPeerConnection(
            peerConfig(m_stunServers.isEmpty() ? Settings::current().stunServers() : m_stunServers));
    } catch (...) {
        debugLog(u"Peer connection creation failed: "_s + voice_detail::describe(std::current_exception()));
        throw ApiException(u"Ses bağlantısı başlatılamadı. WebRTC desteğini kontrol et."_s);
    }
    // The engine's stream carries one audio track.
    bool added = false;
    try {
        peer->addTrack(m_localStream.get());
        added = true;
    } catch (...) {
        debugLog(u"Media track add skipped: "_s + voice_detail::describe(std::current_exception()));
    }
    // A connection without the microphone track would leave the user unheard, so it is closed and
    // the failure reported instead of starting a one-sided call.
    if (!added) {
        try {
            peer->close();
        } catch (...) {
            debugLog(u"Empty peer close skipped: "_s + voice_detail::describe(std::current_exception()));
        }
        throw ApiException(u"Mikrofon sesi aramaya eklenemedi."_s);
    }
    // The handlers keep the raw pointer as an identity. The candidate, track and state handlers
    // compare it with the current peer for the code, so late signals from a replaced connection
    // are dropped.
    webrtc::PeerConnection *raw = peer.get();
    connect(raw, &webrtc::PeerConnection::iceCandidate, this, [this, code, raw](const webrtc::IceCandidate &candidate) {
        // A connection replaced meanwhile has nothing more to say.
        if (candidate.candidate.isEmpty() || _peer(code) != raw)
            return;
        QCoro::Task<void> send = _sendOrHoldCandidate(code, candidate);
        sendCandidateDetached(std::move(send));
    });
    connect(raw, &webrtc::PeerConnection::mediaFailed, this,
            [this, code, raw](webrtc::PeerConnection::MediaFailure reason) {
                QCoro::Task<void> handling = _handleMediaFailure(code, raw, int(reason));
                Q_UNUSED(handling);
            });
    connect(raw, &webrtc::PeerConnection::remoteTrack, this, [this, code, raw](webrtc::RemoteAudioStream *stream) {
        if (m_closed || _peer(code) != raw)
            return; // the last status (an end, a failure) stays
        _attachRemoteStream(code, stream);
        // A track comes with its first packets: audio arrived. A direct call
        // says so once its connection is up as well (the watch decides).
        _noteMedia(code);
        if (m_roomId)
            m_status = u"Ses bağlantısı aktif"_s;
        _notify();
        _checkPeer(code);
    });
    connect(raw, &webrtc::PeerConnection::connectionStateChanged, this, [this, code, raw] {
        if (!m_closed && _peer(code) == raw)
            _checkPeer(code);
    });
    // Until this point an exception frees the connection through the unique_ptr. From here on only
    // the caller's pointer refers to it.
    peer.release();
    return raw;
}

void VoiceCallSession::_attachRemoteStream(const QString &code, webrtc::RemoteAudioStream *stream)
{
    if (!stream)
        return;
    try {
        m_remoteStreams.insert(code, stream);
        webrtc::AudioRenderer *renderer = rendererFor(code);
        // The renderer belongs to the participant and not to the connection: when a new connection
        // brings another stream for the same code, the existing renderer just changes its source.
        if (!renderer) {
            std::unique_ptr<webrtc::AudioRenderer> created = m_devices->createAudioRenderer(code);
            // disposeSession does its work only once, so a renderer added to a closed session
            // would not be released by it.
            if (m_disposed || m_closed)
                return; // `created` goes here
            renderer = created.get();
            m_renderers.emplace_back(code, std::move(created));
        }
        renderer->setSource(stream);
        // A volume chosen earlier carries over to the new stream: a participant turned down to 0.2
        // stays at 0.2 after a reconnect.
        _applyRemoteVolume(code);
        _notify();
    } catch (...) {
        debugLog(u"Remote audio attach skipped: "_s + voice_detail::describe(std::current_exception()));
    }
}

void VoiceCallSession::_applyRemoteVolume(const QString &code)
{
    const double volume = std::clamp(volumeFor(code), 0.0, 1.0);
    // Anything up to 0.01 counts as silence: 0.005 disables the track and mutes the renderer,
    // while 0.02 leaves both on. The three steps are guarded separately, so one that fails does
    // not stop the others.
    const bool audible = volume > 0.01;
    if (webrtc::RemoteAudioStream *stream = m_remoteStreams.value(code)) {
        try {
            stream->setEnabled(audible);
        } catch (...) {
            debugLog(u"Remote audio track volume fallback skipped: "_s
                     + voice_detail::describe(std::current_exception()));
        }
    }
    if (webrtc::AudioRenderer *renderer = rendererFor(code)) {
        try {
            renderer->setMuted(!audible);
        } catch (...) {
            debugLog(u"Remote renderer mute skipped: "_s + voice_detail::describe(std::current_exception()));
        }
        try {
            renderer->setVolume(volume);
        } catch (...) {
            debugLog(u"Remote renderer volume skipped: "_s + voice_detail::describe(std::current_exception()));
        }
    }
}

QCoro::Task<void> VoiceCallSession::setParticipantVolume(QString code, double volume)
{
    // Out-of-range values are clamped before they are stored: 1.7 becomes 1.0 and -0.2 becomes
    // 0.0. The code needs no stream yet, since _attachRemoteStream applies the stored value later.
    // Volumes have no signal of their own, so listeners learn of them through `changed`.
    m_volumes.insert(code, std::clamp(volume, 0.0, 1.0));
    _applyRemoteVolume(code);
    _notify();
    co_return;
}

// Asks the stream itself and not the flags, so an unmuted session whose microphone has not been
// opened yet still reports false.
bool VoiceCallSession::microphoneOpen() const
{
    return m_localStream && !m_localStream->isStopped() && m_localStream->isEnabled();
}

// The one place that turns the flags into the stream's state. Mute wins over everything; with push
// to talk off, `talking` has no effect. Code that changes one of the three flags must call this
// afterwards.
void VoiceCallSession::_applyMicrophone()
{
    if (m_localStream)
        m_localStream->setEnabled(!m_muted && (!m_pushToTalk || m_talking));
}

void VoiceCallSession::setPushToTalk(bool on)
{
    if (m_pushToTalk == on)
        return;
    m_pushToTalk = on;
    _applyMicrophone();
    _notify();
}

void VoiceCallSession::setTalking(bool held)
{
    if (m_talking == held)
        return;
    // Remembered even while push to talk is off, so switching it on with the key already held
    // keeps the microphone open.
    m_talking = held;
    _applyMicrophone();
    _notify();
}

QCoro::Task<void> VoiceCallSession::toggleMute()
{
    // The flag flips before the stream is touched and is not rolled back: if the stream refuses,
    // the error is shown and the new mute state stays.
    m_muted = !m_muted;
    try {
        _applyMicrophone();
        _notify();
    } catch (...) {
        _setError(std::current_exception());
    }
    co_return;
}

// Applies the current flags to the stream again. It opens no microphone and does not unmute: a
// muted user stays muted, and without a stream nothing happens.
QCoro::Task<void> VoiceCallSession::ensureMicrophoneActive()
{
    try {
        _applyMicrophone();
    } catch (...) {
        debugLog(u"Microphone resume skipped: "_s + voice_detail::describe(std::current_exception()));
    }
    co_return;
}

QCoro::Task<void> VoiceCallSession::end()
{
    // A second call while the first still waits for the hub returns at once, so the end signal is
    // not sent twice.
    if (m_ending)
        co_return;
    m_ending = true;
    QPointer<VoiceCallSession> self(this);
    // The media go first: the hub may take seconds (a reconnect) to take the
    // signal, and the microphone must not send meanwhile.
    const std::optional<QString> peerCode = m_peerCode;
    const std::optional<qint64> roomId = m_roomId;
    co_await disposeSession();
    if (!self)
        co_return;
    // The media are already released here, so a missing hub or a failed signal ends as a log line
    // and not as an error shown to the user.
    try {
        if (!m_realtime)
            throw ApiException(u"Gerçek zamanlı bağlantı yok."_s);
        if (peerCode) {
            const QString code = *peerCode;
            co_await m_realtime->endCall(code);
            if (!self)
                co_return;
        }
        // The service is checked again because it may have been destroyed while endCall was
        // awaited.
        if (roomId && m_realtime) {
            const qint64 room = *roomId;
            co_await m_realtime->leaveGroupRoom(room);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        debugLog(u"Voice session end signal skipped: "_s + voice_detail::describe(std::current_exception()));
    }
    // Reached after success and after a logged failure alike. The paths where the session is gone
    // return earlier, because this member no longer exists then.
    m_ending = false;
}

// Takes ownership of the peer, so the caller must have removed it from its map first. A close that
// throws is logged and the peer is destroyed all the same.
void VoiceCallSession::_closePeer(PeerPtr peer, const QString &failureLine)
{
    if (!peer)
        return;
    try {
        peer->close();
    } catch (...) {
        debugLog(failureLine + voice_detail::describe(std::current_exception()));
    }
    // A flow waiting on this peer resumes later with a "closed" failure and
    // never touches it again; deleting now is safe.
    peer.reset();
}

QCoro::Task<void> VoiceCallSession::disposeSession()
{
    // Runs to its end without waiting: nothing here needs the event loop, so a
    // second call during the first cannot see a half-released session.
    if (m_closed)
        co_return;
    // Nothing was acquired yet, so marking the session closed is enough.
    if (!m_active && !m_localStream && m_peers.empty() && m_subscriptions.isEmpty()) {
        m_closed = true;
        co_return;
    }
    // Set before anything is released, so track and state signals raised while the connections
    // close find a closed session and change nothing.
    m_closed = true;
    m_active = false;
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions)) {
        // disconnect returns false when the connection no longer exists, for instance because the
        // sender was destroyed. That is harmless here and only logged.
        if (!QObject::disconnect(subscription))
            debugLog(u"Voice subscription cancel skipped: already cancelled"_s);
    }
    m_subscriptions.clear();
    m_watchTimer.stop();
    m_health.clear();
    const QString closeLine = m_roomId ? u"Group peer close skipped: "_s : u"Direct peer close skipped: "_s;
    // What the call's media did, for the log, while the connections still know.
    if (!m_peers.empty())
        webrtc::logCallSummary();
    while (!m_peers.empty()) {
        // Moved out and erased before closing, so a signal raised by close() no longer finds this
        // connection in the map.
        PeerPtr peer = std::move(m_peers.begin()->second.connection);
        m_peers.erase(m_peers.begin());
        _closePeer(std::move(peer), closeLine);
    }
    // Connections replaced by a restart live only in this map, so the loop above does not reach
    // them.
    while (!m_retiring.empty()) {
        PeerPtr peer = std::move(m_retiring.begin()->second);
        m_retiring.erase(m_retiring.begin());
        _closePeer(std::move(peer), closeLine);
    }
    m_heldRemoteCandidates.clear();
    m_offersInFlight.clear();
    for (auto &entry : m_renderers) {
        try {
            // If this throws, the reset after it is skipped and the clear below the loop destroys
            // the renderer.
            entry.second->setSource(nullptr);
            entry.second.reset();
        } catch (...) {
            debugLog(u"Remote renderer dispose skipped: "_s + voice_detail::describe(std::current_exception()));
        }
    }
    m_renderers.clear();
    m_remoteStreams.clear();
    // The microphone goes after the peers, which were handed a raw pointer to it in _createPeer.
    // Stop and reset are guarded separately, so a failed stop still lets the stream go.
    if (m_localStream) {
        try {
            m_localStream->stop();
        } catch (...) {
            debugLog(u"Media track stop skipped: "_s + voice_detail::describe(std::current_exception()));
        }
        try {
            m_localStream.reset();
        } catch (...) {
            debugLog(u"Local stream dispose skipped: "_s + voice_detail::describe(std::current_exception()));
        }
    }
    // Status, error, peer code and room id are left as they are, so they can still be read after
    // the release.
    m_participantsByCode.clear();
    m_volumes.clear();
}

void VoiceCallSession::dispose()
{
    // Set before the release, so a notification that is already queued finds the flag and
    // publishes nothing.
    m_disposed = true;
    // disposeSession contains no co_await, so the release is complete when this call returns and
    // the task needs no waiting.
    QCoro::Task<void> release = disposeSession();
    Q_UNUSED(release);
    // Drops only the listeners of `changed`. Those of the property signals stay connected but hear
    // nothing more, because _publish is not reached once the session is disposed.
    disconnect(this, &VoiceCallSession::changed, nullptr, nullptr);
}

} // namespace velkari
