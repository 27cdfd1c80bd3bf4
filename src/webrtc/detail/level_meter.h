#pragma once
// Measures the audio that passes a pad: level (RMS, dBFS) and dominant
// frequency (zero crossings) over the last quarter second. Fed on a streaming
// thread, read on any thread.
#include "webrtc/detail/gst_util.h"

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <mutex>

namespace velkari::webrtc::detail {

struct LevelReading {
    double rmsDb = -100.0;
    double frequencyHz = 0.0;
    bool receiving = false; // audio passed within the window
};

class LevelMeter {
public:
    static constexpr std::chrono::milliseconds kWindow{250};
    static constexpr double kSilenceDb = -100.0;

    // Installs a buffer probe on the pad (S16LE mono) that feeds this meter.
    void watch(GstPad *pad, const std::shared_ptr<LevelMeter> &self);
    void addSamples(const qint16 *samples, size_t count);
    LevelReading reading() const;

private:
    struct Chunk {
        std::chrono::steady_clock::time_point at;
        double sumSquares;
        size_t samples;
        size_t crossings;
    };
    void dropOld(std::chrono::steady_clock::time_point now) const;

    mutable std::mutex m_mutex;
    mutable std::deque<Chunk> m_chunks;
    bool m_lastPositive = false;
};

} // namespace velkari::webrtc::detail
