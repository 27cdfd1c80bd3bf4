#pragma once
// Small GStreamer helpers shared by the engine's implementation files.
#include <gst/gst.h>

#include <QString>
#include <memory>

namespace velkari::webrtc::detail {

// Initialises GStreamer once per process.
void ensureGstreamer();

// A new element from the factory; throws EngineError when the plugin is missing.
GstElement *makeElement(const char *factory, const char *name = nullptr);

// A fixed raw audio format used everywhere between our pipelines.
GstCaps *rawAudioCaps();
constexpr int kSampleRate = 48000;

// The one codec: Opus over RTP with this payload type.
constexpr int kOpusPayload = 111;
GstCaps *opusRtpCaps();

struct GstObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
template <typename T> using GstRef = std::unique_ptr<T, GstObjectUnref>;

QString errorText(GstMessage *message);

} // namespace velkari::webrtc::detail
