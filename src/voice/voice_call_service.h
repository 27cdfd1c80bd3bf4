#pragma once
// VoiceCallSession: one voice conversation, either a direct call with one user
// or a group voice room held as a full mesh of peer connections (a direct
// call is a mesh of one). A change notifier: after an event-loop turn that
// changed anything, each property that differs notifies on its own signal,
// then `changed` once for those that rebuild from the whole session.
#include "realtime/realtime_records.h"
#include "webrtc/audio_config.h"
#include "webrtc/session_description.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velkari {

class AppUser;
class RealtimeService;

namespace webrtc {
class AudioRenderer;
class LocalAudioStream;
class StunProbe;
class MediaDevices;
class PeerConnection;
class RemoteAudioStream;
} // namespace webrtc

// How long a call waits for its connection, and for media that stopped.
struct VoiceCallLimits {
    // From the answer to ICE and DTLS connected with media flowing.
    std::chrono::milliseconds connect{15000};
    // No media this long mid-call: the connection is weak; as long again
    // without it, and it restarts.
    std::chrono::milliseconds mediaGap{2500};
    // From the restart's offer (sent or answered) to media flowing again.
    std::chrono::milliseconds restart{15000};
    // The whole weak spell, a hub that is away included.
    std::chrono::milliseconds reconnect{60000};
};

class VoiceCallSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariant error READ errorValue NOTIFY errorChanged) // text or null
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    // Push to talk: the microphone sends only while `talking` (the key is held).
    Q_PROPERTY(bool pushToTalk READ pushToTalk NOTIFY pushToTalkChanged)
    Q_PROPERTY(bool talking READ talking NOTIFY talkingChanged)
    // The microphone sends now: open, not muted, and talking where push to talk is on.
    Q_PROPERTY(bool microphoneOpen READ microphoneOpen NOTIFY microphoneOpenChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QVariant peerCode READ peerCodeValue NOTIFY peerCodeChanged) // text or null
    Q_PROPERTY(QVariant roomId READ roomIdValue NOTIFY roomIdChanged) // integer or null
    Q_PROPERTY(QVariantList participants READ participantsValue NOTIFY participantsChanged)
    Q_PROPERTY(QList<QObject *> remoteRenderers READ remoteRendererObjects NOTIFY remoteRenderersChanged)

public:
    // `audio` chooses the microphone and the playback: the system devices by
    // default, a test tone and a measuring sink for tests and diagnostics.
    explicit VoiceCallSession(RealtimeService *realtime, webrtc::AudioConfig audio = {}, QObject *parent = nullptr);
    ~VoiceCallSession() override;

    QString status() const { return m_status; }
    std::optional<QString> error() const { return m_error; }
    bool muted() const { return m_muted; }
    bool pushToTalk() const { return m_pushToTalk; }
    bool talking() const { return m_talking; }
    bool microphoneOpen() const;
    bool active() const { return m_active; }
    std::optional<QString> peerCode() const { return m_peerCode; }
    std::optional<qint64> roomId() const { return m_roomId; }
    QList<VoiceRoomParticipant> participants() const;
    QList<webrtc::AudioRenderer *> remoteRenderers() const;
    // The renderer playing the participant with this code, or null.
    webrtc::AudioRenderer *rendererFor(const QString &code) const;
    bool isClosed() const { return m_closed; }
    // Tests shorten these; a call uses the defaults.
    void setLimits(VoiceCallLimits limits) { m_limits = limits; }
    bool isDisposed() const { return m_disposed; }

    Q_INVOKABLE double volumeFor(const QString &code) const;
    // Each of these never throws; failures end in `error`.
    QCoro::Task<void> setParticipantVolume(QString code, double volume);
    QCoro::Task<void> toggleMute();
    QCoro::Task<void> ensureMicrophoneActive();
    // Push to talk on or off; the user's own mute still wins over talking.
    void setPushToTalk(bool on);
    // The push-to-talk key is held (true) or let go.
    void setTalking(bool held);
    // Ends the conversation with a hub signal ("EndCall" / "LeaveGroupRoom") and releases everything.
    QCoro::Task<void> end();
    // Releases everything without a hub signal and without a notification.
    QCoro::Task<void> disposeSession();
    // Ends the notifier for good: no notification follows, listeners are dropped.
    void dispose();

    QCoro::Task<void> startDirect(AppUser user);
    QCoro::Task<void> answerDirect(DirectCallSignal signal);
    QCoro::Task<void> joinGroupRoom(qint64 roomId);

signals:
    void statusChanged();
    void errorChanged();
    void mutedChanged();
    void pushToTalkChanged();
    void talkingChanged();
    void microphoneOpenChanged();
    void activeChanged();
    void peerCodeChanged();
    void roomIdChanged();
    void participantsChanged();
    void remoteRenderersChanged();
    // After the property signals of a turn that changed anything.
    void changed();

private:
    using PeerPtr = std::unique_ptr<webrtc::PeerConnection>;

    // Session core.
    QCoro::Task<void> _ensureLocalStream();
    webrtc::PeerConnection *_createPeer(const QString &code);
    void _attachRemoteStream(const QString &code, webrtc::RemoteAudioStream *stream);
    void _applyRemoteVolume(const QString &code);
    void _applyMicrophone();
    void _notify();
    void _setError(std::exception_ptr error);
    QCoro::Task<void> _releaseAfterFailedStart(std::exception_ptr failure);
    void _storeParticipant(const VoiceRoomParticipant &participant);
    static void _closePeer(PeerPtr peer, const QString &failureLine);
    // A connection that cannot carry audio: a direct call ends, a room drops that participant's connection.
    QCoro::Task<void> _handleMediaFailure(QString code, QPointer<webrtc::PeerConnection> peer, int reason);

    // The mesh: one connection per other participant (a direct call is a
    // mesh of one), with its candidate queues and its negotiation.
    webrtc::PeerConnection *_peer(const QString &code) const;
    // A restart keeps the connection it replaces playing until the new one
    // carries audio (`retire`); otherwise the old one closes.
    webrtc::PeerConnection *_addPeer(const QString &code, bool sendsCandidates, bool retire = false);
    PeerPtr _takePeer(const QString &code);
    // "Direct" or "Group", for the log lines.
    QString _kindLabel() const;
    QCoro::Task<void> _sendSignal(QString code, QString kind, QString payload);
    QCoro::Task<void> _sendOrHoldCandidate(QString code, webrtc::IceCandidate candidate);
    QCoro::Task<void> _releaseHeldCandidates(QString code);
    void _addRemoteCandidate(const QString &code, const webrtc::IceCandidate &candidate);
    void _flushRemoteCandidates(const QString &code);
    // Creates and sets our offer; nothing when the peer was replaced meanwhile.
    QCoro::Task<std::optional<webrtc::SessionDescription>> _makeOffer(QString code,
                                                                      QPointer<webrtc::PeerConnection> peer);
    // Answers an offer from the participant, recovering from colliding offers.
    QCoro::Task<void> _handleRemoteOffer(QString code, webrtc::SessionDescription offer);
    QCoro::Task<void> _handleRemoteAnswer(QString code, webrtc::SessionDescription answer);

    // Whether each connection tells the truth: connecting until ICE and DTLS
    // are up and audio flows, weak (and restarting) when audio stops, ended
    // or dropped when the limits pass (voice_connection_watch.cpp).
    void _watchConnecting(const QString &code);
    void _checkPeers();
    void _checkPeer(const QString &code);
    void _noteMedia(const QString &code);
    void _enterWeak(const QString &code);
    QCoro::Task<void> _restartPeer(QString code);
    void _noteRestartAnswered(const QString &code);
    QCoro::Task<void> _dropConnection(QString code, QString status, QString error);
    QString _participantName(const QString &code) const;

    // Direct calls.
    QCoro::Task<void> _handleDirectSignal(DirectCallSignal signal);

    // Rooms.
    QCoro::Task<void> _handleRoomEvent(GroupVoiceRoomEvent event);
    QCoro::Task<void> _handleGroupSignal(GroupVoiceSignal signal);
    QCoro::Task<webrtc::PeerConnection *> _connectToParticipant(VoiceRoomParticipant participant, bool offer);

    QVariant errorValue() const;
    QVariant peerCodeValue() const;
    QVariant roomIdValue() const;
    QVariantList participantsValue() const;
    QList<QObject *> remoteRendererObjects() const;

    QPointer<RealtimeService> m_realtime;
    std::unique_ptr<webrtc::MediaDevices> m_devices;

    QString m_status;
    std::optional<QString> m_error;
    bool m_muted = false;
    bool m_pushToTalk = false;
    bool m_talking = false;
    bool m_active = false;
    std::optional<QString> m_peerCode;
    std::optional<qint64> m_roomId;

    std::unique_ptr<webrtc::LocalAudioStream> m_localStream;
    // The configured STUN servers, those that answered first; empty until known.
    QStringList m_stunServers;
    std::unique_ptr<webrtc::StunProbe> m_stunProbe;
    struct MeshPeer {
        PeerPtr connection;
        // Own candidates held until the other side may take them (a direct
        // caller's, until the answer).
        QList<webrtc::IceCandidate> heldLocal;
        bool sendsCandidates = true;
    };
    std::map<QString, MeshPeer> m_peers;
    // Per code, the connection a restart replaces, kept while it may still
    // carry audio (a short outage heals it before the new one is up).
    std::map<QString, PeerPtr> m_retiring;
    // Insertion-ordered, as the screens list them.
    std::vector<std::pair<QString, VoiceRoomParticipant>> m_participantsByCode;
    QHash<QString, double> m_volumes;
    std::vector<std::pair<QString, std::unique_ptr<webrtc::AudioRenderer>>> m_renderers;
    QHash<QString, QPointer<webrtc::RemoteAudioStream>> m_remoteStreams;
    // The other side's candidates that its connection cannot take yet, per code.
    QHash<QString, QList<webrtc::IceCandidate>> m_heldRemoteCandidates;
    struct PeerHealth {
        enum class Phase { Connecting, Up, Weak };
        Phase phase = Phase::Connecting;
        QElapsedTimer phaseClock; // since this phase began
        QElapsedTimer restartClock; // since the restart's offer went out or was answered
        QElapsedTimer sinceMedia; // since audio last arrived
        QHash<const void *, std::uint64_t> counts; // buffers per remote stream at the last look
        bool restartRunning = false;
        bool restartAttempted = false; // in this weak spell
        bool restartFailed = false; // the last offer could not be sent: again once the hub is back
        // This side was the DTLS server of the connection that carried audio:
        // a restart keeps the role (libwebrtc refuses to swap it).
        std::optional<bool> dtlsServer;
    };
    std::map<QString, PeerHealth> m_health;
    VoiceCallLimits m_limits;
    QTimer m_watchTimer;
    // The peer whose own offer is being created and set, per code: it is not
    // in "have-local-offer" yet, but an offer from that participant collides.
    QHash<QString, QPointer<webrtc::PeerConnection>> m_offersInFlight;
    QList<QMetaObject::Connection> m_subscriptions;

    bool m_disposed = false;
    bool m_ending = false;
    bool m_closed = false;
    bool m_notifyScheduled = false;

    // What the property signals last published.
    struct Published {
        QString status;
        std::optional<QString> error;
        bool muted = false;
        bool pushToTalk = false;
        bool talking = false;
        bool microphoneOpen = false;
        bool active = false;
        std::optional<QString> peerCode;
        std::optional<qint64> roomId;
        QList<VoiceRoomParticipant> participants;
        QList<webrtc::AudioRenderer *> renderers;
    };
    Published _published() const;
    void _publish();
    Published m_published;
};

} // namespace velkari
