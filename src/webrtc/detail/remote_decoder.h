#pragma once
// The receive side of a connection: each remote RTP pad decoded to raw audio,
// with what the connection's statistics read of it.
#include <gst/gst.h>

#include <memory>
#include <mutex>

namespace velkari::webrtc {
struct ConnectionStats;
}

namespace velkari::webrtc::detail {

class AudioFanout;

class RemoteDecoder {
public:
    ~RemoteDecoder();

    std::shared_ptr<AudioFanout> fanout() const { return m_fanout; }
    // Adds the decoder's concealment and the jitter buffer's wait since the
    // last call. Any thread.
    void addStats(ConnectionStats &stats);

    // Streaming thread: decodes a new remote RTP pad of the webrtcbin into a
    // fanout that renderers read. Anything but Opus audio goes to a fake sink
    // (and gives no decoder), as does a pad that cannot be linked.
    static std::shared_ptr<RemoteDecoder> attach(GstElement *webrtc, GstPad *pad);

    // What the probe at the decoder's input measures. Streaming thread.
    void addWait(GstClockTimeDiff wait);

private:
    RemoteDecoder() = default;
    std::shared_ptr<AudioFanout> m_fanout;
    GstElement *m_decoder = nullptr; // our own reference
    std::mutex m_mutex;
    GstClockTimeDiff m_waitSum = 0;
    guint64 m_waits = 0;
    double m_lastWaitMs = 0;
};

} // namespace velkari::webrtc::detail
