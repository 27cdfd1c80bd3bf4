/*
 * Turns the sample buffers passing a pad into a level and a frequency. Every non-empty buffer
 * becomes one chunk of totals, so reading() merges sums without revisiting samples. Writer and
 * reader share the chunk queue under one mutex, and both expire old chunks, so the window also
 * empties once audio stops.
 */
#include "webrtc/detail/level_meter.h"

#include "webrtc/detail/sample_probe.h"

#include <cmath>

namespace velkari::webrtc::detail {

namespace {
// Below this a sign change is noise, not a period of the signal.
constexpr int kHysteresis = 64;
} // namespace

void LevelMeter::watch(GstPad *pad, const std::shared_ptr<LevelMeter> &self)
{
    probeSamples(pad, self);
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
        // Values from -64 to 64 leave the state alone, so the signal must swing past both limits
        // before another crossing counts.
        if (!positive && v > kHysteresis) {
            positive = true;
            ++crossings; // one rising crossing per period
        } else if (positive && v < -kHysteresis) {
            positive = false;
        }
    }
    // Carried into the next call, so a half-wave split between two buffers counts once.
    m_lastPositive = positive;
    const auto now = std::chrono::steady_clock::now();
    m_chunks.push_back({now, sum, count, crossings});
    dropOld(now);
}

// The caller holds m_mutex.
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
    // 110 crossings in 12000 samples give 110 * 48000 / 12000 = 440 Hz; at -50 dB or below the
    // frequency stays 0.
    if (r.rmsDb > -50.0)
        r.frequencyHz = double(crossings) * kSampleRate / double(samples);
    return r;
}

} // namespace velkari::webrtc::detail
