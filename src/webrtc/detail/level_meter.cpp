#include "webrtc/detail/level_meter.h"

#include <cmath>

namespace velkari::webrtc::detail {

namespace {
struct SharedMeter {
    std::shared_ptr<LevelMeter> ptr;
};
// Below this a sign change is noise, not a period of the signal.
constexpr int kHysteresis = 64;
} // namespace

void LevelMeter::watch(GstPad *pad, const std::shared_ptr<LevelMeter> &self)
{
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                static_cast<SharedMeter *>(data)->ptr->addSamples(reinterpret_cast<const qint16 *>(map.data),
                                                                  map.size / sizeof(qint16));
                gst_buffer_unmap(buffer, &map);
            }
            return GST_PAD_PROBE_OK;
        },
        new SharedMeter{self}, [](gpointer data) { delete static_cast<SharedMeter *>(data); });
}

void LevelMeter::addSamples(const qint16 *samples, size_t count)
{
    if (count == 0)
        return;
    double sum = 0;
    size_t crossings = 0;
    std::lock_guard lock(m_mutex);
    bool positive = m_lastPositive;
    for (size_t i = 0; i < count; ++i) {
        const double v = samples[i];
        sum += v * v;
        if (!positive && v > kHysteresis) {
            positive = true;
            ++crossings; // one rising crossing per period
        } else if (positive && v < -kHysteresis) {
            positive = false;
        }
    }
    m_lastPositive = positive;
    const auto now = std::chrono::steady_clock::now();
    m_chunks.push_back({now, sum, count, crossings});
    dropOld(now);
}

void LevelMeter::dropOld(std::chrono::steady_clock::time_point now) const
{
    while (!m_chunks.empty() && now - m_chunks.front().at > kWindow)
        m_chunks.pop_front();
}

LevelReading LevelMeter::reading() const
{
    std::lock_guard lock(m_mutex);
    dropOld(std::chrono::steady_clock::now());
    LevelReading r;
    double sum = 0;
    size_t samples = 0, crossings = 0;
    for (const Chunk &c : m_chunks) {
        sum += c.sumSquares;
        samples += c.samples;
        crossings += c.crossings;
    }
    if (samples == 0)
        return r;
    r.receiving = true;
    const double rms = std::sqrt(sum / double(samples)) / 32768.0;
    r.rmsDb = rms > 0 ? std::max(kSilenceDb, 20.0 * std::log10(rms)) : kSilenceDb;
    if (r.rmsDb > -50.0)
        r.frequencyHz = double(crossings) * kSampleRate / double(samples);
    return r;
}

} // namespace velkari::webrtc::detail
