/*
 * Builds a mesh of GStreamer pipelines in one process and reports when every stream in it carries
 * sound. The BareWebrtcCall constructor builds one Participant per caller, starts all the
 * pipelines, then negotiates each pair of Links in turn on the calling thread. Sound then moves on
 * streaming threads: tone, encoder, webrtcbin, and on the other side the decoder chain that
 * onRemotePad adds when a stream appears. The two sides share only the atomic counters, which pad
 * probes raise and audioFlows reads. Latency changes go back to the Qt event loop, which must run
 * for them to take effect.
 */
#include "bare_webrtc_call.h"

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The engine's settings (src/webrtc/), so that only its design differs.
constexpr int kOpusPayload = 111;
constexpr const char *kStunServer = "stun://127.0.0.1:19302";
// A second of 20 ms Opus frames.
constexpr int kEnoughBuffers = 50;
// Makes echo probe names unique across the process, because webrtcdsp finds its probe by name and
// several calls may be built one after another. The first name ends in 1.
std::atomic<int> g_probeSerial{0};

// The new element carries a floating reference, which the bin takes over in gst_bin_add, so
// callers don't unref what they add to a pipeline.
GstElement *make(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw std::runtime_error(std::string("GStreamer element missing: ") + factory);
    return element;
}

GstElement *capsFilter(const char *description)
{
    GstElement *filter = make("capsfilter");
    GstCaps *caps = gst_caps_from_string(description);
    // The property takes its own reference to the caps, so the one from parsing is dropped right
    // after.
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return filter;
}

// The payload number repeats kOpusPayload: buildSender gives the constant to the payloader and
// filters its output with this string, so the two must change together or the caps no longer
// match. addLink uses the same string as the transceiver's codec preference.
constexpr const char *kOpusRtpCaps = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000";

void addAndLink(GstElement *pipeline, std::initializer_list<GstElement *> chain)
{
    GstElement *previous = nullptr;
    for (GstElement *element : chain) {
        // Each element joins the bin before it is linked, since elements can only be linked under
        // a common parent. The order of the list is the order of the data flow.
        gst_bin_add(GST_BIN(pipeline), element);
        if (previous && !gst_element_link(previous, element))
            throw std::runtime_error(std::string("cannot link ") + GST_OBJECT_NAME(previous) + " to "
                                     + GST_OBJECT_NAME(element));
        previous = element;
    }
}

// Tells a tone from silence by peak level: one sample beyond 1000 of the 32767 that 16 bits allow,
// about -30 dB of full scale, is enough and ends the scan. A missing or unmappable buffer counts
// as silence.
bool hasTone(GstBuffer *buffer)
{
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    const auto *samples = reinterpret_cast<const gint16 *>(map.data);
    bool loud = false;
    for (gsize i = 0; i < map.size / sizeof(gint16) && !loud; ++i)
        loud = std::abs(samples[i]) > 1000;
    gst_buffer_unmap(buffer, &map);
    return loud;
}

// Counts buffers that carry a tone (S16 samples), then leaves the pad: once
// audio is proven, nothing of ours runs in the media path.
void countTone(GstPad *pad, std::atomic<int> *counter)
{
    // The probe keeps a bare pointer to the counter and has no destroy callback, so the counter
    // must outlive the pad's data flow. Silent buffers leave the count alone; the fiftieth loud
    // one removes the probe, and the count stays at 50, where audioFlows still accepts it.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            auto *count = static_cast<std::atomic<int> *>(data);
            if (hasTone(GST_PAD_PROBE_INFO_BUFFER(info)) && ++*count >= kEnoughBuffers)
                return GST_PAD_PROBE_REMOVE;
            return GST_PAD_PROBE_OK;
        },
        counter, nullptr);
}

// Streaming threads post latency changes (a new jitter buffer downstream of a
// webrtcbin); the pipeline is re-timed on the event loop, as a player would.
GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer pipelineData)
{
    // Runs in whichever thread posted the message. An error is only printed: the call isn't torn
    // down, and the failure shows in audioFlows staying false if it came before enough sound had
    // passed.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::fprintf(stderr, "bare call: %s: %s\n", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                     error ? error->message : "?");
        if (error)
            g_error_free(error);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_LATENCY) {
        // The extra reference keeps the pipeline alive until the queued lambda has run, even if
        // the participant is destroyed in between.
        auto *pipeline = static_cast<GstElement *>(gst_object_ref(pipelineData));
        QMetaObject::invokeMethod(
            qApp,
            [pipeline] {
                gst_bin_recalculate_latency(GST_BIN(pipeline));
                gst_object_unref(pipeline);
            },
            Qt::QueuedConnection);
    }
    // A sync handler that returns GST_BUS_DROP has to release the message itself. Dropping also
    // keeps messages from piling up on a bus that nobody here reads.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

struct PromiseDeleter {
    void operator()(GstPromise *promise) const { gst_promise_unref(promise); }
};
using Promise = std::unique_ptr<GstPromise, PromiseDeleter>;

// Waits on this thread: webrtcbin answers from its own.
const GstStructure *awaitReply(GstPromise *promise, const char *what)
{
    // An interrupted or expired promise counts as a failure too. The structure returned belongs to
    // the promise, so the caller must hold the promise for as long as it reads the reply.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        throw std::runtime_error(std::string(what) + ": no reply");
    const GstStructure *reply = gst_promise_get_reply(promise);
    // webrtcbin reports a refused request as an ordinary reply with an "error" field. The GError
    // taken from it is a copy, so its text is saved before it is freed and the exception thrown.
    if (reply && gst_structure_has_field(reply, "error")) {
        GError *error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        const std::string text = std::string(what) + ": " + (error ? error->message : "failed");
        if (error)
            g_error_free(error);
        throw std::runtime_error(text);
    }
    // May be null: a request with nothing to report, such as setting a description, can succeed
    // with an empty reply.
    return reply;
}

// The description is copied out of the reply and so outlives the promise. The caller owns it and
// frees it with gst_webrtc_session_description_free.
GstWebRTCSessionDescription *createDescription(GstElement *webrtc, bool offer)
{
    const char *signal = offer ? "create-offer" : "create-answer";
    Promise promise(gst_promise_new());
    g_signal_emit_by_name(webrtc, signal, nullptr, promise.get());
    const GstStructure *reply = awaitReply(promise.get(), signal);
    GstWebRTCSessionDescription *description = nullptr;
    if (reply)
        gst_structure_get(reply, offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                          nullptr);
    if (!description)
        throw std::runtime_error(std::string(signal) + ": no description");
    return description;
}

// Returns only once webrtcbin has replied, so the next step of negotiate finds the description
// applied. The description stays the caller's, which lets negotiate give the same one to both
// ends.
void setDescription(GstElement *webrtc, bool local, GstWebRTCSessionDescription *description)
{
    const char *signal = local ? "set-local-description" : "set-remote-description";
    Promise promise(gst_promise_new());
    g_signal_emit_by_name(webrtc, signal, description, promise.get());
    awaitReply(promise.get(), signal);
}

// One m-line on both sides (max-bundle), so the index carries over as it is.
gulong forwardCandidates(GstElement *from, GstElement *to)
{
    // The handler holds a reference to the receiving webrtcbin, released when it is disconnected.
    // With both directions connected the two hold each other, so ~Participant must disconnect its
    // handlers or neither would be freed.
    return g_signal_connect_data(
        from, "on-ice-candidate", G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer peer) {
            g_signal_emit_by_name(peer, "add-ice-candidate", mline, candidate);
        }),
        gst_object_ref(to), [](gpointer peer, GClosure *) { gst_object_unref(peer); }, GConnectFlags(0));
}

} // namespace

// One participant's end of the connection to one peer. Signal handlers and a pad probe keep its
// bare address, so it lives behind a unique_ptr and doesn't move when the vector of links grows.
struct BareWebrtcCall::Link {
    Participant *owner = nullptr;
    int peer = -1;
    GstElement *webrtc = nullptr; // owned by the pipeline
    // Zero until negotiate connects it, which tells ~Participant whether there is anything to
    // disconnect.
    gulong candidateHandler = 0;
    std::atomic<int> decoded{0};
};

struct BareWebrtcCall::Participant {
    Participant(int index, int count, bool processing);
    ~Participant();
    void stop() { gst_element_set_state(pipeline, GST_STATE_NULL); }
    Link &linkTo(int peer);

    GstElement *pipeline = nullptr;
    GstElement *playback = nullptr; // the mixer, or the sink's first element
    bool manyPeers = false; // a tee sends, a mixer plays
    std::atomic<int> played{0};
    std::vector<std::unique_ptr<Link>> links;

private:
    void buildPlayback(const std::string &probe);
    GstElement *buildSender(double hz, const std::string &probe);
    void addLink(GstElement *sender, int peer);
};

namespace {

// Streaming thread: decodes a new remote stream into the playback.
void onRemotePad(GstElement *, GstPad *pad, gpointer data)
{
    // webrtcbin has sink pads as well, for what is sent; only a source pad carries a received
    // stream.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    auto *link = static_cast<BareWebrtcCall::Link *>(data);
    BareWebrtcCall::Participant &owner = *link->owner;
    GstElement *depay = make("rtpopusdepay");
    GstElement *decoder = make("opusdec");
    g_object_set(decoder, "plc", TRUE, nullptr);
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    addAndLink(owner.pipeline, {depay, decoder, convert, resample});
    // The mixer gives each stream an input of its own. With a single peer there is one input, the
    // static sink pad of the echo probe or the sink.
    GstPad *target = owner.manyPeers ? gst_element_request_pad_simple(owner.playback, "sink_%u")
                                     : gst_element_get_static_pad(owner.playback, "sink");
    GstPad *out = gst_element_get_static_pad(resample, "src");
    const bool linked = gst_pad_link(out, target) == GST_PAD_LINK_OK;
    gst_object_unref(out);
    gst_object_unref(target);
    // Elements added to a running pipeline don't start by themselves. They are started from the
    // far end back, and before the webrtcbin pad is linked, so the first packet meets no stopped
    // element.
    for (GstElement *e : {resample, convert, decoder, depay})
        gst_element_sync_state_with_parent(e);
    GstPad *in = gst_element_get_static_pad(depay, "sink");
    if (!linked || gst_pad_link(pad, in) != GST_PAD_LINK_OK)
        std::fprintf(stderr, "bare call: remote stream not linked\n");
    gst_object_unref(in);
    GstPad *decoded = gst_element_get_static_pad(decoder, "src");
    countTone(decoded, &link->decoded);
    gst_object_unref(decoded);
    // The new branch changes the pipeline's latency. Posting the message leads to onBusMessage,
    // which has it recalculated on the event loop instead of in this thread.
    gst_element_post_message(owner.pipeline, gst_message_new_latency(GST_OBJECT(owner.pipeline)));
}

} // namespace

BareWebrtcCall::Participant::Participant(int index, int count, bool processing)
    : pipeline(gst_pipeline_new(nullptr))
    , manyPeers(count > 2)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &onBusMessage, pipeline, nullptr);
    gst_object_unref(bus);
    // An empty name stands for no voice processing, and both build methods choose their chain by
    // it.
    const std::string probe = processing ? "bare-echo-probe-" + std::to_string(++g_probeSerial) : std::string();
    buildPlayback(probe); // the echo probe must exist before the processor starts
    // Each participant gets its own pitch: 300 Hz for index 0, 450 for 1, 750 for 3.
    GstElement *sender = buildSender(300.0 + 150.0 * index, probe);
    for (int peer = 0; peer < count; ++peer)
        if (peer != index)
            addLink(sender, peer);
}

BareWebrtcCall::Participant::~Participant()
{
    stop();
    // The handlers go while the pipeline still keeps the webrtcbins alive. The links themselves
    // are destroyed after this body, so the counters and owner pointers outlast the pipeline's
    // stop.
    for (const auto &link : links)
        if (link->candidateHandler)
            g_signal_handler_disconnect(link->webrtc, link->candidateHandler);
    gst_object_unref(pipeline);
}

BareWebrtcCall::Link &BareWebrtcCall::Participant::linkTo(int peer)
{
    for (const auto &link : links)
        if (link->peer == peer)
            return *link;
    throw std::logic_error("no link to that peer");
}

void BareWebrtcCall::Participant::buildPlayback(const std::string &probe)
{
    GstElement *sink = make("fakesink");
    // "sync" makes the sink consume at clock speed, as a sound card does. Without "async" the
    // pipeline reaches PLAYING without waiting for a first buffer, which can only come after
    // negotiation.
    g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    countTone(sinkPad, &played);
    gst_object_unref(sinkPad);
    GstElement *echoProbe = nullptr;
    if (!probe.empty())
        echoProbe = gst_element_factory_make("webrtcechoprobe", probe.c_str());
    if (!probe.empty() && !echoProbe)
        throw std::runtime_error("GStreamer element missing: webrtcechoprobe");
    GstElement *tail = echoProbe ? echoProbe : sink;
    if (echoProbe)
        addAndLink(pipeline, {echoProbe, sink});
    else
        gst_bin_add(GST_BIN(pipeline), sink);
    playback = tail;
    if (manyPeers) {
        // The echo probe needs the one sound that is played, so several
        // streams are mixed first, as a sound card would need them anyway.
        playback = make("audiomixer");
        // Fixes the mixer's output to 16-bit samples, the format hasTone reads at the sink.
        GstElement *mixed = capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
        addAndLink(pipeline, {playback, mixed});
        if (!gst_element_link(mixed, tail))
            throw std::runtime_error("cannot link the mixer to the sink");
    }
}

GstElement *BareWebrtcCall::Participant::buildSender(double hz, const std::string &probe)
{
    GstElement *tone = make("audiotestsrc");
    // 480 samples at 48000 a second make buffers of 10 ms. The frequency is passed through
    // varargs, so it has to be a double.
    g_object_set(tone, "is-live", TRUE, "samplesperbuffer", 480, "freq", hz, nullptr);
    GstElement *raw = capsFilter("audio/x-raw,rate=48000,channels=1");
    GstElement *convert = make("audioconvert");
    GstElement *encoder = make("opusenc");
    // Sets the enum by its nick, so no numeric value is needed here.
    gst_util_set_object_arg(G_OBJECT(encoder), "audio-type", "voice");
    GstElement *payloader = make("rtpopuspay");
    g_object_set(payloader, "pt", kOpusPayload, nullptr);
    GstElement *rtp = capsFilter(kOpusRtpCaps);
    if (probe.empty()) {
        addAndLink(pipeline, {tone, raw, convert, encoder, payloader, rtp});
    } else {
        GstElement *dsp = make("webrtcdsp");
        g_object_set(dsp, "probe", probe.c_str(), "delay-agnostic", TRUE, nullptr);
        addAndLink(pipeline, {tone, raw, dsp, convert, encoder, payloader, rtp});
    }
    if (manyPeers) {
        GstElement *tee = make("tee"); // one encoding for every peer
        addAndLink(pipeline, {rtp, tee});
        return tee;
    }
    return rtp;
}

void BareWebrtcCall::Participant::addLink(GstElement *sender, int peer)
{
    auto link = std::make_unique<Link>();
    link->owner = this;
    link->peer = peer;
    link->webrtc = make("webrtcbin");
    g_object_set(link->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "stun-server", kStunServer,
                 nullptr);
    gst_bin_add(GST_BIN(pipeline), link->webrtc);
    GstPad *in = gst_element_request_pad_simple(link->webrtc, "sink_%u");
    // A tee makes a new output for each peer on request, while the caps filter has just the one
    // source pad, enough for a single link.
    GstPad *out
        = manyPeers ? gst_element_request_pad_simple(sender, "src_%u") : gst_element_get_static_pad(sender, "src");
    const bool linked = in && out && gst_pad_link(out, in) == GST_PAD_LINK_OK;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    if (in)
        g_object_get(in, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        // The offer names the codec before the first packet reaches the pad.
        GstCaps *caps = gst_caps_from_string(kOpusRtpCaps);
        g_object_set(transceiver, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
        gst_object_unref(transceiver);
    }
    if (in)
        gst_object_unref(in);
    if (out)
        gst_object_unref(out);
    if (!linked)
        throw std::runtime_error("cannot link the encoder to webrtcbin");
    // The handler gets the Link's heap address, which stays the same when ownership moves into the
    // vector on the next line.
    g_signal_connect(link->webrtc, "pad-added", G_CALLBACK(onRemotePad), link.get());
    links.push_back(std::move(link));
}

namespace {
void negotiate(BareWebrtcCall::Link &offerer, BareWebrtcCall::Link &answerer)
{
    // Connected before any description is set: a local description starts the gathering of
    // candidates, and those found before a handler exists would be lost.
    offerer.candidateHandler = forwardCandidates(offerer.webrtc, answerer.webrtc);
    answerer.candidateHandler = forwardCandidates(answerer.webrtc, offerer.webrtc);
    GstWebRTCSessionDescription *offer = createDescription(offerer.webrtc, true);
    setDescription(offerer.webrtc, true, offer);
    setDescription(answerer.webrtc, false, offer);
    gst_webrtc_session_description_free(offer);
    GstWebRTCSessionDescription *answer = createDescription(answerer.webrtc, false);
    setDescription(answerer.webrtc, true, answer);
    setDescription(offerer.webrtc, false, answer);
    gst_webrtc_session_description_free(answer);
}
} // namespace

BareWebrtcCall::BareWebrtcCall(int participants, bool processing)
{
    for (int i = 0; i < participants; ++i)
        participants_.push_back(std::make_unique<Participant>(i, participants, processing));
    // All pipelines start before the first negotiation, because webrtcbin handles offers and
    // answers only once it has left the NULL state. A start that is still under way, or live
    // without preroll, isn't a failure.
    for (const auto &participant : participants_)
        if (gst_element_set_state(participant->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw std::runtime_error("a bare participant could not start");
    // The newcomer offers to everyone already there, as in the engine's room.
    for (int i = 0; i < participants; ++i)
        for (int j = 0; j < i; ++j)
            negotiate(participants_[i]->linkTo(j), participants_[j]->linkTo(i));
}

BareWebrtcCall::~BareWebrtcCall()
{
    // Every pipeline stops before any is freed: no candidate crosses to a dying one.
    for (const auto &participant : participants_)
        participant->stop();
}

// Polled from the main thread while streaming threads count. The sink's count alone wouldn't do:
// in a room of four one audible peer is enough to raise it after the mixer, so each of the 12
// links must also have decoded its share.
bool BareWebrtcCall::audioFlows() const
{
    for (const auto &participant : participants_) {
        if (participant->played < kEnoughBuffers)
            return false;
        for (const auto &link : participant->links)
            if (link->decoded < kEnoughBuffers)
                return false;
    }
    return true;
}
