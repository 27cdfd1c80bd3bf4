#pragma once
// The entry point of the voice engine for one call: opens the microphone,
// creates peer connections and renderers, all with one AudioConfig. The
// playback pipeline runs only while a renderer or a processed microphone
// needs it.
#include "webrtc/audio_config.h"
#include "webrtc/media_constraints.h"
#include "webrtc/peer_connection_config.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>

namespace velkari::webrtc {

namespace detail {
class AudioOutput;
}
class AudioRenderer;
class LocalAudioStream;
class PeerConnection;

class MediaDevices : public QObject {
    Q_OBJECT
public:
    explicit MediaDevices(AudioConfig config = {}, QObject *parent = nullptr);
    ~MediaDevices() override;

    const AudioConfig &config() const { return m_config; }

    // Opens the microphone and waits for its first audio. Throws EngineError
    // when the device cannot be opened or delivers nothing within openTimeout,
    // when video is asked for, or when voice processing cannot be set up (the
    // caller may then ask again with MediaConstraints::plain()). Nothing stays
    // open after a failure.
    QCoro::Task<std::unique_ptr<LocalAudioStream>> getUserMedia(MediaConstraints constraints);

    // Throws EngineError for a configuration webrtcbin cannot honour (plan-b).
    std::unique_ptr<PeerConnection> createPeerConnection(const PeerConnectionConfig &config);

    // A renderer in this device set's playback mix. Throws EngineError.
    std::unique_ptr<AudioRenderer> createAudioRenderer(const QString &label = {});

    // Loudspeaker routing: desktops have none, so this only records the wish.
    void setSpeakerphoneOn(bool on);
    bool isSpeakerphoneOn() const { return m_speakerphone; }

    std::chrono::milliseconds openTimeout() const { return m_openTimeout; }
    void setOpenTimeout(std::chrono::milliseconds timeout) { m_openTimeout = timeout; }

    // The elements of the playback pipeline while it runs (empty otherwise):
    // which processing it holds.
    QStringList playbackElementFactories() const;

    // Pipelines of this process that are not yet freed (all engines).
    static int livePipelineCount();

private:
    std::shared_ptr<detail::AudioOutput> acquireOutput();

    AudioConfig m_config;
    std::weak_ptr<detail::AudioOutput> m_output;
    bool m_speakerphone = false;
    std::chrono::milliseconds m_openTimeout{3000};
};

} // namespace velkari::webrtc
