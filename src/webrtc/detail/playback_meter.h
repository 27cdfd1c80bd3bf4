#pragma once
// Counts what the playback mix hands the sink in 10-ms slots: from the first
// slot with audio on, how many carry audio and the longest silent run.
#include <gst/gst.h>

#include "webrtc/call_stats.h"

#include <memory>
#include <mutex>

namespace velkari::webrtc::detail {

class PlaybackMeter {
public:
    // Watches the raw audio (S16, mono, 48 kHz) that passes the pad.
    static std::shared_ptr<PlaybackMeter> watch(GstPad *pad);

    PlaybackStats stats() const;
    void addSamples(const qint16 *samples, size_t count);

    // Below this a slot counts as silent.
    static constexpr double kSilenceDb = -50.0;

private:
    void closeSlot();

    mutable std::mutex m_mutex;
    PlaybackStats m_stats;
    double m_slotSquares = 0;
    size_t m_slotSamples = 0;
    quint64 m_silentRun = 0;
    bool m_started = false;
};

} // namespace velkari::webrtc::detail
