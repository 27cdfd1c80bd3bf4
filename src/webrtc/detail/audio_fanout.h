#pragma once
// Hands each raw audio buffer of one producer (a microphone, a decoded remote
// track) to every pipeline that consumes it, through their appsrc elements.
// Runs on streaming threads; plain C++ with a lock, no Qt objects.
#include "webrtc/detail/gst_util.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velkari::webrtc::detail {

class AudioFanout {
public:
    ~AudioFanout();

    void addTarget(GstElement *appsrc);
    void removeTarget(GstElement *appsrc);
    // A disabled producer hands nothing on: the consumers receive no audio.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // Streaming thread. New caps go to every consumer before the buffer.
    void push(GstBuffer *buffer, GstCaps *caps);
    // The callbacks that make an appsink feed this fanout (the sink keeps it alive).
    void attachTo(GstElement *appsink, const std::shared_ptr<AudioFanout> &self);
    bool hasReceived() const { return m_received; }
    // Packets of the producer counted so far (a remote track counts its RTP
    // packets), enabled or not.
    void notePacket() { ++m_receivedCount; }
    std::uint64_t receivedCount() const { return m_receivedCount; }

private:
    std::mutex m_mutex;
    std::vector<GstElement *> m_targets;
    GstCaps *m_caps = nullptr; // of the last buffer, for consumers added later
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_received{false};
    std::atomic<std::uint64_t> m_receivedCount{0};
};

// The latency a fanout appsrc declares: buffers are stamped on arrival, so
// downstream must allow for them arriving this much later.
constexpr GstClockTime kFanoutSourceMinLatency = 20 * GST_MSECOND;

// Configures an appsrc that receives fanout buffers: live, timestamped on
// arrival, and dropping the oldest audio rather than growing when nobody reads.
// Raw audio has fixed caps; other sources take the producer's caps.
void configureFanoutSource(GstElement *appsrc, bool rawAudio = true);

} // namespace velkari::webrtc::detail
