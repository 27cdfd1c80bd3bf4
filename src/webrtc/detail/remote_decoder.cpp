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

// A loss report from the jitter buffer that spans more than this is a jump
// (a path that came back, a sender's stale first packet), not loss: played
// on from the next packet rather than concealed, which would be seconds of
// the decoder guessing.
constexpr GstClockTime kLongestConcealment = 200 * GST_MSECOND;

GstPadProbeReturn dropLongLoss(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CUSTOM_DOWNSTREAM)
        return GST_PAD_PROBE_OK;
    const GstStructure *s = gst_event_get_structure(event);
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    if (!s || !gst_structure_has_name(s, "GstRTPPacketLost") || !gst_structure_get_clock_time(s, "duration", &duration)
        || duration <= kLongestConcealment)
        return GST_PAD_PROBE_OK;
    qCDebug(lcWebrtc).noquote() << "remote audio:" << duration / GST_MSECOND
                                << "ms lost at once, resynced rather than concealed";
    return GST_PAD_PROBE_DROP;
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
    gst_pad_add_probe(depayPad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, dropLongLoss, nullptr, nullptr);
    if (gst_pad_link(pad, depayPad.get()) != GST_PAD_LINK_OK) {
        qCWarning(lcWebrtc) << "remote audio pad could not be linked";
        return nullptr;
    }
    return fanout;
}
} // namespace velkari::webrtc::detail
