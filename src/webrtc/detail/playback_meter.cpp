/*
 * Cuts the audio passing a pad into fixed slots and judges each by its RMS level. The probe feeds
 * addSamples() on the streaming thread, closeSlot() updates the totals, and stats() copies them
 * out under the same mutex.
 */
#include "webrtc/detail/playback_meter.h"

#include "webrtc/detail/gst_util.h"
#include "webrtc/detail/sample_probe.h"

#include <algorithm>
#include <cmath>

namespace velkari::webrtc::detail {

namespace {
constexpr size_t kSlotSamples = kSampleRate / 100;
} // namespace

std::shared_ptr<PlaybackMeter> PlaybackMeter::watch(GstPad *pad)
{
    auto meter = std::make_shared<PlaybackMeter>();
    probeSamples(pad, meter);
    return meter;
}

void PlaybackMeter::addSamples(const qint16 *samples, size_t count)
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < count; ++i) {
        const double v = samples[i];
        m_slotSquares += v * v;
        // Slots ignore buffer boundaries: 1000 samples close two slots of 480 and leave 40 for the
        // next call.
        if (++m_slotSamples == kSlotSamples)
            closeSlot();
    }
}

void PlaybackMeter::closeSlot()
{
    const double rms = std::sqrt(m_slotSquares / double(m_slotSamples)) / 32768.0;
    // The -50 dB limit lies near an RMS of 104 out of 32768.
    const bool audio = rms > 0 && 20.0 * std::log10(rms) > kSilenceDb;
    m_slotSquares = 0;
    m_slotSamples = 0;
    m_started = m_started || audio;
    if (!m_started)
        return;
    ++m_stats.slotCount;
    if (audio) {
        ++m_stats.slotsWithAudio;
        m_silentRun = 0;
    } else {
        // Updated on every silent slot, so a run still in progress already counts.
        m_stats.longestSilentRun = std::max(m_stats.longestSilentRun, ++m_silentRun);
    }
}

PlaybackStats PlaybackMeter::stats() const
{
    std::lock_guard lock(m_mutex);
    return m_stats;
}

} // namespace velkari::webrtc::detail
