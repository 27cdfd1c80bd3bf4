#pragma once
// Small GStreamer helpers shared by the engine's implementation files.
#include <gst/gst.h>

#include <QString>
#include <memory>
#include <optional>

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
// Any Opus RTP stream of ours: what a depayloader or a receive-only line takes.
GstCaps *opusRtpCaps();
// The microphone's stream as the payloader sends it, with its fixed ssrc:
// "opus/48000/2" always carries two channels on the wire (RFC 7587), whatever
// the capture has, and these fields make the SDP of a line that sends.
GstCaps *opusStreamCaps(guint ssrc);
// What an offer announces: the stream's caps (or, without a sender, the
// codec alone) and the parameters libwebrtc expects in the fmtp line. Kept
// out of the stream itself, so an offer that asks for other values is still
// answered rather than refused.
GstCaps *opusOfferCaps(std::optional<guint> ssrc);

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
