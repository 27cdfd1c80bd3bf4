#pragma once
// One WebRTC peer connection (audio only) over a webrtcbin in its own pipeline.
// The asynchronous steps are tasks; engine events are Qt signals delivered on
// the thread that owns the object, never on a GStreamer thread.
#include "webrtc/call_stats.h"
#include "webrtc/peer_connection_config.h"
#include "webrtc/session_description.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstPromise GstPromise;
typedef struct _GstStructure GstStructure;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;

namespace velkari::webrtc {

namespace detail {
class AudioFanout;
class Completion;
class Pipeline;
class Relay;
class RemoteDecoder;
class SendGate;
} // namespace detail
class LocalAudioStream;
class RemoteAudioStream;

class PeerConnection : public QObject {
    Q_OBJECT
public:
    enum class ConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };
    Q_ENUM(ConnectionState)
    // Why a connection cannot carry audio.
    enum class MediaFailure {
        Refused, // the remote description rejects every audio line (port 0)
        TransportFailed, // ICE or DTLS failed
        NoMedia, // connected, but nothing arrived from the other side
    };
    Q_ENUM(MediaFailure)
    enum class SignalingState {
        Stable,
        HaveLocalOffer,
        HaveRemoteOffer,
        HaveLocalPranswer,
        HaveRemotePranswer,
        Closed
    };
    Q_ENUM(SignalingState)

    ~PeerConnection() override; // closes

    // Sends the stream's audio. Throws EngineError when closed, when the stream
    // is stopped or when a track was already added.
    void addTrack(LocalAudioStream *stream);

    // Audio only; offerToReceiveVideo is ignored. All throw EngineError on
    // failure and when the connection is closed while they wait.
    QCoro::Task<SessionDescription> createOffer(OfferOptions options = {});
    QCoro::Task<SessionDescription> createAnswer(OfferOptions options = {});
    QCoro::Task<void> setLocalDescription(SessionDescription description);
    // Also fails for text that is not an SDP, and for an offer that does not fit
    // the signalling state (an offer while our own offer is pending).
    QCoro::Task<void> setRemoteDescription(SessionDescription description);

    // Before the remote description the candidate is held and applied right
    // after it. An empty candidate (end of candidates) is ignored. Throws
    // EngineError for a line that is not a candidate, a media line the remote
    // description does not have, or a closed connection.
    // A host named "<name>.local" (what libwebrtc announces instead of a
    // private address) is resolved by the system's resolver first and then
    // taken as if it came now; a name that does not resolve, and any other
    // name, is dropped with one debug line. The engine only ever sees addresses.
    void addIceCandidate(const IceCandidate &candidate);
    int heldCandidateCount() const { return int(m_heldCandidates.size()); }

    std::optional<SessionDescription> localDescription() const { return m_localDescription; }
    std::optional<SessionDescription> remoteDescription() const { return m_remoteDescription; }
    bool hasRemoteDescription() const { return m_remoteDescription.has_value(); }

    // The microphone's packets (and so their caps) have reached the connection.
    bool hasSendCaps() const;

    // Set once the connection is known to carry no audio (mediaFailed follows
    // from the event loop).
    std::optional<MediaFailure> mediaFailure() const { return m_mediaFailure; }

    ConnectionState connectionState() const { return m_connectionState; }
    SignalingState signalingState() const;
    // ICE has a working pair (DTLS may still be on its way).
    bool iceConnected() const;
    QList<RemoteAudioStream *> remoteStreams() const;

    // The figures of the last second (read once a second while connected;
    // all zero before), named after the connection.
    const ConnectionStats &stats() const { return m_stats; }
    // Every connection of the process that is not closed, oldest first.
    static QList<PeerConnection *> openConnections();

    // Releases the connection and its pipeline. Idempotent; no signal follows.
    void close();
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    // A local candidate; sdpMid is read from the local description.
    void iceCandidate(const velkari::webrtc::IceCandidate &candidate);
    void iceGatheringComplete();
    // Remote audio arrived: the stream belongs to this connection.
    void remoteTrack(velkari::webrtc::RemoteAudioStream *stream);
    void connectionStateChanged(velkari::webrtc::PeerConnection::ConnectionState state);
    void negotiationNeeded();
    // The engine failed inside the connection (the connection stays until closed).
    void failed(const QString &error);
    // The connection will carry no audio; emitted once, from the event loop
    // (so a receiver may close and delete the connection), which stays until closed.
    void mediaFailed(velkari::webrtc::PeerConnection::MediaFailure reason);

private:
    friend class MediaDevices;
    explicit PeerConnection(const PeerConnectionConfig &config, QObject *parent = nullptr);

    void ensureOpen() const;
    void ensurePlaying();
    void applyCandidate(const IceCandidate &candidate);
    void takeCandidate(const IceCandidate &candidate);
    void resolveCandidate(IceCandidate candidate, const QString &host);
    QCoro::Task<std::shared_ptr<GstStructure>> runPromise(QString what, std::function<void(GstPromise *)> emitter);
    QCoro::Task<SessionDescription> createDescription(bool offer);
    void setCodecPreferences(bool offer);
    QCoro::Task<void> setDescription(bool local, SessionDescription description);

    void onLocalCandidate(unsigned mline, const QString &candidate);
    void onRemoteTrack(const QString &padName, std::shared_ptr<detail::RemoteDecoder> decoder);
    void startStats();
    void stopStats();
    void requestStats();
    void onStats(const GstStructure *reply);
    void onConnectionState(int state);
    void onPipelineError(const QString &error);
    void onRemotePacket();
    void failMedia(MediaFailure reason);

    QString m_name;
    std::unique_ptr<detail::Pipeline> m_pipeline;
    GstElement *m_webrtc = nullptr;
    GstElement *m_micSource = nullptr;
    std::shared_ptr<detail::AudioFanout> m_localFanout;
    std::shared_ptr<detail::Relay> m_relay;
    std::shared_ptr<detail::SendGate> m_sendGate; // the microphone's packets wait for the transport
    bool m_playing = false;
    bool m_receiverAdded = false;
    bool m_closed = false;
    ConnectionState m_connectionState = ConnectionState::New;
    std::optional<SessionDescription> m_localDescription;
    std::optional<SessionDescription> m_remoteDescription;
    QStringList m_localMids;
    QStringList m_remoteMids;
    QList<IceCandidate> m_heldCandidates;
    QList<QPointer<detail::Completion>> m_pending;
    QList<QPointer<RemoteAudioStream>> m_remoteStreams;
    GstWebRTCRTPTransceiver *m_transceiver = nullptr; // owned reference; the line we send or receive on
    std::optional<unsigned> m_sendSsrc;
    std::chrono::milliseconds m_noMediaTimeout;
    bool m_remotePacket = false; // RTP or RTCP from the other side has arrived
    std::optional<MediaFailure> m_mediaFailure;
    QList<std::shared_ptr<detail::RemoteDecoder>> m_decoders;
    QTimer *m_statsTimer = nullptr;
    bool m_statsPending = false;
    ConnectionStats m_stats;
};

} // namespace velkari::webrtc
