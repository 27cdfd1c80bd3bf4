#pragma once
// VoiceCallSession: one voice conversation, either a direct call with one user
// or a group voice room held as a full mesh of peer connections. A change
// notifier: screens and the controller rebuild from its properties, which all
// notify through one `changed` per event-loop turn.
#include "realtime/realtime_records.h"
#include "webrtc/audio_config.h"
#include "webrtc/session_description.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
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

class VoiceCallSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the controller for each call")
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariant error READ errorValue NOTIFY changed) // text or null
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // Push to talk: the microphone sends only while `talking` (the key is held).
    Q_PROPERTY(bool pushToTalk READ pushToTalk NOTIFY changed)
    Q_PROPERTY(bool talking READ talking NOTIFY changed)
    // The microphone sends now: open, not muted, and talking where push to talk is on.
    Q_PROPERTY(bool microphoneOpen READ microphoneOpen NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QVariant peerCode READ peerCodeValue NOTIFY changed) // text or null
    Q_PROPERTY(QVariant roomId READ roomIdValue NOTIFY changed) // integer or null
    Q_PROPERTY(QVariantList participants READ participantsValue NOTIFY changed)
    Q_PROPERTY(QList<QObject *> remoteRenderers READ remoteRendererObjects NOTIFY changed)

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
    void changed();

private:
    using CandidateHandler = std::function<QCoro::Task<void>(webrtc::IceCandidate)>;
    using PeerPtr = std::unique_ptr<webrtc::PeerConnection>;

    // Session core.
    QCoro::Task<void> _ensureLocalStream();
    webrtc::PeerConnection *_createPeer(CandidateHandler onCandidate, const QString &code);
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

    // Direct calls.
    QCoro::Task<void> _handleDirectSignal(DirectCallSignal signal);
    QCoro::Task<void> _sendOrQueueDirectCandidate(QString code, webrtc::IceCandidate candidate);
    QCoro::Task<void> _flushDirectLocalCandidates(QString code);
    void _addDirectCandidate(const webrtc::IceCandidate &candidate);
    void _flushDirectCandidates();

    // Rooms.
    QCoro::Task<void> _handleRoomEvent(GroupVoiceRoomEvent event);
    QCoro::Task<void> _handleGroupSignal(GroupVoiceSignal signal);
    QCoro::Task<webrtc::PeerConnection *> _connectToParticipant(VoiceRoomParticipant participant, bool offer);
    webrtc::PeerConnection *_groupPeer(const QString &code) const;
    PeerPtr _takeGroupPeer(const QString &code);
    void _addGroupCandidate(const QString &code, const webrtc::IceCandidate &candidate);
    void _flushGroupCandidates(const QString &code);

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
    PeerPtr m_directPeer;
    std::map<QString, PeerPtr> m_groupPeers;
    // Insertion-ordered, as the screens list them.
    std::vector<std::pair<QString, VoiceRoomParticipant>> m_participantsByCode;
    QHash<QString, double> m_volumes;
    std::vector<std::pair<QString, std::unique_ptr<webrtc::AudioRenderer>>> m_renderers;
    QHash<QString, QPointer<webrtc::RemoteAudioStream>> m_remoteStreams;
    QList<webrtc::IceCandidate> m_pendingLocalCandidates;
    QList<webrtc::IceCandidate> m_pendingRemoteCandidates;
    QHash<QString, QList<webrtc::IceCandidate>> m_pendingGroupCandidates;
    // The peer whose own offer is being created and set, per code: it is not
    // in "have-local-offer" yet, but an offer from that participant collides.
    QHash<QString, QPointer<webrtc::PeerConnection>> m_offersInFlight;
    bool m_directCandidatesReady = false;
    QList<QMetaObject::Connection> m_subscriptions;

    bool m_disposed = false;
    bool m_ending = false;
    bool m_closed = false;
    bool m_notifyScheduled = false;
};

} // namespace velkari
