#include "webrtc/detail/remote_decoder.h"

#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/gst_util.h"

#include "webrtc/call_stats.h"
#include "webrtc/webrtc_log.h"

#include <algorithm>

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

// What the decoder's input sees of the jitter buffer's output.
struct DecoderInput {
    std::weak_ptr<RemoteDecoder> decoder;
    GstSegment segment;
};

// How long a packet waited between its place on the jitter buffer's timeline
// and leaving it, from the running time at the decoder's input.
void measureWait(GstPad *pad, GstBuffer *buffer, DecoderInput &input)
{
    if (!GST_BUFFER_PTS_IS_VALID(buffer) || input.segment.format != GST_FORMAT_TIME)
        return;
    GstRef<GstElement> element(gst_pad_get_parent_element(pad));
    GstClock *clock = element ? gst_element_get_clock(element.get()) : nullptr;
    if (!clock)
        return;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(element.get());
    const GstClockTime position = gst_segment_to_running_time(&input.segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(position) || now < base)
        return;
    if (auto decoder = input.decoder.lock())
        decoder->addWait(GST_CLOCK_DIFF(position, now - base));
}

GstPadProbeReturn watchInput(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto &input = *static_cast<DecoderInput *>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // Every packet counts as audio arriving, also the few-byte frames of a
        // muted microphone's silence (the depayloader turns them into gaps).
        if (const std::shared_ptr<RemoteDecoder> decoder = input.decoder.lock())
            decoder->fanout()->notePacket();
        measureWait(pad, GST_PAD_PROBE_INFO_BUFFER(info), input);
        return GST_PAD_PROBE_OK;
    }
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment *segment = nullptr;
        gst_event_parse_segment(event, &segment);
        gst_segment_copy_into(segment, &input.segment);
    }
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

RemoteDecoder::~RemoteDecoder()
{
    if (m_decoder)
        gst_object_unref(m_decoder);
}

void RemoteDecoder::addWait(GstClockTimeDiff wait)
{
    std::lock_guard lock(m_mutex);
    m_waitSum += wait;
    ++m_waits;
}

void RemoteDecoder::addStats(ConnectionStats &stats)
{
    GstStructure *decoder = nullptr;
    g_object_get(m_decoder, "stats", &decoder, nullptr);
    if (decoder) {
        guint64 gaps = 0, concealed = 0;
        gst_structure_get_uint64(decoder, "num-gap", &gaps);
        gst_structure_get_uint64(decoder, "plc-duration", &concealed);
        stats.concealedPackets += gaps;
        stats.concealedMs += double(concealed) / double(GST_MSECOND);
        gst_structure_free(decoder);
    }
    std::lock_guard lock(m_mutex);
    if (m_waits > 0)
        m_lastWaitMs = double(m_waitSum) / double(m_waits) / double(GST_MSECOND);
    m_waitSum = 0;
    m_waits = 0;
    stats.jitterBufferDelayMs = std::max(stats.jitterBufferDelayMs, m_lastWaitMs);
}

std::shared_ptr<RemoteDecoder> RemoteDecoder::attach(GstElement *webrtc, GstPad *pad)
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
    // A lost packet is rebuilt from the redundancy the next one carries
    // (our offers and answers say useinbandfec=1), else concealed.
    g_object_set(decoder, "plc", TRUE, "use-inband-fec", TRUE, nullptr);
    g_object_set(sink, "sync", FALSE, "max-buffers", 20, "drop", TRUE, nullptr);
    std::shared_ptr<RemoteDecoder> result(new RemoteDecoder);
    result->m_fanout = std::make_shared<AudioFanout>();
    result->m_fanout->attachTo(sink, result->m_fanout);
    result->m_decoder = GST_ELEMENT(gst_object_ref(decoder));
    gst_bin_add_many(bin, depay, decoder, convert, resample, caps, sink, nullptr);
    gst_element_link_many(depay, decoder, convert, resample, caps, sink, nullptr);
    for (GstElement *e : {sink, caps, resample, convert, decoder, depay})
        gst_element_sync_state_with_parent(e);
    GstRef<GstPad> depayPad(gst_element_get_static_pad(depay, "sink"));
    auto *input = new DecoderInput{result, {}};
    gst_segment_init(&input->segment, GST_FORMAT_UNDEFINED);
    gst_pad_add_probe(depayPad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                      watchInput, input, [](gpointer data) { delete static_cast<DecoderInput *>(data); });
    if (gst_pad_link(pad, depayPad.get()) != GST_PAD_LINK_OK) {
        qCWarning(lcWebrtc) << "remote audio pad could not be linked";
        return nullptr;
    }
    return result;
}
} // namespace velkari::webrtc::detail
