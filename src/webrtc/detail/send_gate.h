#pragma once
// Holds a connection's outgoing RTP back until its transport can carry it.
#include <gst/gst.h>

#include <atomic>
#include <memory>

namespace velkari::webrtc::detail {

// webrtcbin blocks the first RTP buffer at its DTLS encoder until the
// handshake is done and lets it go then, seconds late, followed by the
// newest packets: the peer's jitter buffer sees a jump of a hundred packets
// and conceals them all. Dropped here instead, the first packet that leaves
// is current and every later one follows it evenly.
class SendGate {
public:
    // From now on drops the buffers (never the events: the caps still
    // describe the line) that pass the pad, until open() is called. Any thread.
    static void attach(const std::shared_ptr<SendGate> &gate, GstPad *pad);

    void open() { m_open.store(true, std::memory_order_release); }
    bool isOpen() const { return m_open.load(std::memory_order_acquire); }
    // Buffers dropped while closed.
    unsigned dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_open{false};
    std::atomic<unsigned> m_dropped{0};
};

} // namespace velkari::webrtc::detail
