#pragma once
// The playback side of one MediaDevices: a mixer that every renderer feeds,
// followed by the echo probe that voice processing listens to, and the sink.
//
//   branch ──┬─ audiomixer ! webrtcechoprobe ! audioconvert ! audioresample ! sink
//   branch ──┘    (branch = appsrc ! volume ! [meter] per renderer)
//
// The mixer is forced live: it produces silence on its own clock while no
// renderer has audio, so the probe runs before a microphone starts. (Where
// GStreamer is older than 1.22, a silent live source does that instead.)
// Without voice processing (turned off, or not installed) the probe is left
// out and nothing can ask for it.
#include "webrtc/audio_config.h"
#include "webrtc/detail/level_meter.h"
#include "webrtc/detail/pipeline.h"
#include "webrtc/detail/playback_meter.h"

#include <memory>
#include <vector>

namespace velkari::webrtc::detail {

class AudioOutput;

// One renderer's path into the mixer; removed from the pipeline when destroyed.
class OutputBranch {
public:
    OutputBranch(std::shared_ptr<AudioOutput> output, GstElement *bin, GstElement *appsrc, GstElement *volume,
                 std::shared_ptr<LevelMeter> meter);
    ~OutputBranch();

    GstElement *appsrc() const { return m_appsrc; }
    void setVolume(double volume);
    void setMuted(bool muted);
    LevelReading reading() const { return m_meter->reading(); }

private:
    std::shared_ptr<AudioOutput> m_output;
    GstElement *m_bin;
    GstElement *m_appsrc;
    GstElement *m_volume;
    std::shared_ptr<LevelMeter> m_meter;
};

class AudioOutput : public std::enable_shared_from_this<AudioOutput> {
public:
    // Builds and starts the pipeline; throws EngineError.
    static std::shared_ptr<AudioOutput> start(const AudioConfig &config);
    ~AudioOutput();

    // "" when this output has no echo probe.
    QString echoProbeName() const { return m_probeName; }
    // The factory names of the pipeline's elements, for diagnostics and tests.
    QStringList elementFactories() const;
    std::unique_ptr<OutputBranch> addBranch(const QString &label);
    void removeBranch(GstElement *bin);

    QString name() const { return m_pipeline->name(); }
    PlaybackStats playback() const { return m_playback ? m_playback->stats() : PlaybackStats{}; }
    // The outputs that play now, oldest first. Any thread.
    static std::vector<std::shared_ptr<AudioOutput>> running();

private:
    AudioOutput() = default;
    std::unique_ptr<Pipeline> m_pipeline;
    GstElement *m_mixer = nullptr;
    QString m_probeName;
    std::shared_ptr<PlaybackMeter> m_playback; // what the mix hands the sink
};

} // namespace velkari::webrtc::detail
