#pragma once
// Plays one remote participant's audio: its source stream, mute and volume.
// Every renderer measures what it plays (level and dominant frequency), so
// tests and diagnostics can tell which participant is heard.
#include "webrtc/remote_audio_stream.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace velkari::webrtc {

namespace detail {
class AudioFanout;
class AudioOutput;
class OutputBranch;
} // namespace detail

struct AudioLevel {
    double rmsDb = -100.0; // dBFS over the last 250 ms after volume and mute; -100 is silence
    double frequencyHz = 0.0; // dominant frequency while the level is above -50 dBFS, else 0
    bool receiving = false; // audio reached the renderer within the last 250 ms
};

class AudioRenderer : public QObject {
    Q_OBJECT
public:
    ~AudioRenderer() override; // leaves the mixer

    QString label() const { return m_label; }

    // nullptr detaches. The renderer plays nothing once its stream's peer closes.
    void setSource(RemoteAudioStream *stream);
    RemoteAudioStream *source() const { return m_source.data(); }

    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    double volume() const { return m_volume; }
    void setVolume(double volume); // clamped to 0..1

    AudioLevel level() const;

private:
    friend class MediaDevices;
    AudioRenderer(std::shared_ptr<detail::AudioOutput> output, QString label, QObject *parent = nullptr);

    QString m_label;
    std::unique_ptr<detail::OutputBranch> m_branch;
    QPointer<RemoteAudioStream> m_source;
    std::shared_ptr<detail::AudioFanout> m_sourceFanout;
    bool m_muted = false;
    double m_volume = 1.0;
};

} // namespace velkari::webrtc
