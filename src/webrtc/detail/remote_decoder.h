#pragma once
// The receive side of a connection: each remote RTP pad decoded to raw audio.
#include <gst/gst.h>

#include <memory>

namespace velkari::webrtc::detail {

class AudioFanout;

// Streaming thread: decodes a new remote RTP pad of the webrtcbin into a
// fanout that renderers read. Anything but Opus audio goes to a fake sink
// (and gives no fanout), as does a pad that cannot be linked.
std::shared_ptr<AudioFanout> attachDecoder(GstElement *webrtc, GstPad *pad);

} // namespace velkari::webrtc::detail
