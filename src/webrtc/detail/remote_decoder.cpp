#include "webrtc/detail/remote_decoder.h"

#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/gst_util.h"

#include "webrtc/webrtc_log.h"

namespace velkari::webrtc::detail {

namespace {
bool isOpusAudio(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    bool opus = false;
    if (caps && gst_caps_get_size(caps) > 0) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        const gchar *media = gst_structure_get_string(s, "media");
        const gchar *encoding = gst_structure_get_string(s, "encoding-name");
        opus = media && g_str_equal(media, "audio") && encoding && g_ascii_strcasecmp(encoding, "OPUS") == 0;
    }
    if (caps)
        gst_caps_unref(caps);
    return opus;
}
} // namespace

std::shared_ptr<AudioFanout> attachDecoder(GstElement *webrtc, GstPad *pad)
{
    GstRef<GstElement> parent(GST_ELEMENT(gst_element_get_parent(webrtc)));
    if (!parent)
        return nullptr;
    GstBin *bin = GST_BIN(parent.get());
    if (!isOpusAudio(pad)) {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add(bin, sink);
        gst_element_sync_state_with_parent(sink);
        GstRef<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
        gst_pad_link(pad, sinkPad.get());
        return nullptr;
    }
    // No queue: the jitter buffer's thread pushes this pad, and decoding there
    // spares a thread and a hand-off per track; the appsink never blocks it.
    GstElement *depay = gst_element_factory_make("rtpopusdepay", nullptr);
    GstElement *decoder = gst_element_factory_make("opusdec", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    GstCaps *raw = rawAudioCaps();
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    // Packets with in-band FEC decode as they are. The decoder's own FEC
    // recovery (use-inband-fec) stays off: with it, GStreamer 1.22's opusdec
    // lost the tone of calls on a loaded machine (the call screen test failed
    // under a parallel run every time, and never without it).
    g_object_set(decoder, "plc", TRUE, nullptr);
    g_object_set(sink, "sync", FALSE, "max-buffers", 20, "drop", TRUE, nullptr);
    auto fanout = std::make_shared<AudioFanout>();
    fanout->attachTo(sink, fanout);
    gst_bin_add_many(bin, depay, decoder, convert, resample, caps, sink, nullptr);
    gst_element_link_many(depay, decoder, convert, resample, caps, sink, nullptr);
    for (GstElement *e : {sink, caps, resample, convert, decoder, depay})
        gst_element_sync_state_with_parent(e);
    GstRef<GstPad> depayPad(gst_element_get_static_pad(depay, "sink"));
    if (gst_pad_link(pad, depayPad.get()) != GST_PAD_LINK_OK) {
        qCWarning(lcWebrtc) << "remote audio pad could not be linked";
        return nullptr;
    }
    return fanout;
}
} // namespace velkari::webrtc::detail
