/*
 * Builds a microphone stream and hands out renderers and connections. getUserMedia() checks the
 * request, assembles the chain from source to RTP appsink, starts it, and suspends until the first
 * buffer, an error or the timeout settles a Completion. Pipeline threads reach the stream only
 * through its relay. The playback output is shared through a weak pointer: the processed
 * microphone needs it for its echo probe and renderers for their mix, so whichever asks first
 * starts it.
 */
#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/audio_output.h"
#include "webrtc/detail/completion.h"
#include "webrtc/detail/device_element.h"
#include "webrtc/detail/pipeline.h"
#include "webrtc/detail/relay.h"

#include "webrtc/audio_renderer.h"
#include "webrtc/engine_error.h"
#include "webrtc/local_audio_stream.h"
#include "webrtc/media_devices.h"
#include "webrtc/peer_connection.h"
#include "webrtc/webrtc_log.h"

#include <QCoroSignal>
#include <QPointer>
#include <atomic>

namespace velkari::webrtc {

namespace {
// Shared by all device sets of the process, so ids do not repeat between them: the first stream is
// microphone-1, the next microphone-2.
std::atomic<int> g_streamSerial{0};

// Picks the element that heads the capture chain. A system source uses the configured device if it
// is found and autoaudiosrc otherwise; the caller must put the result into a bin, which then owns
// it.
GstElement *makeSource(const AudioConfig &config)
{
    // Looked up even when a tone stands in, so a gone device shows in the log.
    GstElement *chosen = config.source == AudioConfig::Source::Missing
        ? nullptr
        : detail::chosenDeviceElement(AudioDeviceKind::Microphone, config.inputDevice);
    if (chosen && config.source == AudioConfig::Source::System)
        return chosen;
    // Only the test tone gets here with an element: Missing never looks one up, and System has
    // returned it already. It was wanted for the log alone, so it is discarded.
    if (chosen) {
        qCDebug(lcWebrtc).noquote() << "the test tone stands in for microphone" << config.inputDevice;
        detail::discardElement(chosen);
    }
    switch (config.source) {
    case AudioConfig::Source::TestTone: {
        GstElement *tone = detail::makeElement("audiotestsrc");
        // A live source is paced by the clock, as a microphone is; otherwise the tone would be
        // produced as fast as the chain takes it.
        g_object_set(tone, "is-live", TRUE, "freq", config.toneFrequency, "volume", config.toneVolume,
                     "samplesperbuffer", 480, nullptr);
        return tone;
    }
    case AudioConfig::Source::Missing: {
        // A capture device that cannot be opened: fails when the pipeline starts.
        GstElement *missing = detail::makeElement("filesrc", "missing-microphone");
        g_object_set(missing, "location", "/nonexistent/velkari-microphone", nullptr);
        return missing;
    }
    case AudioConfig::Source::System:
        break;
    }
    return detail::makeElement("autoaudiosrc");
}
} // namespace

MediaDevices::MediaDevices(AudioConfig config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    detail::ensureGstreamer();
}

MediaDevices::~MediaDevices() = default;

QStringList MediaDevices::playbackElementFactories() const
{
    const std::shared_ptr<detail::AudioOutput> output = m_output.lock();
    return output ? output->elementFactories() : QStringList();
}

int MediaDevices::livePipelineCount()
{
    return detail::Pipeline::liveCount();
}

// Returns the running output or starts one. Only a weak pointer is kept here, so the output ends
// with its last user, and the next call starts a fresh one.
std::shared_ptr<detail::AudioOutput> MediaDevices::acquireOutput()
{
    if (auto output = m_output.lock())
        return output;
    auto output = detail::AudioOutput::start(m_config);
    m_output = output;
    return output;
}

QCoro::Task<std::unique_ptr<LocalAudioStream>> MediaDevices::getUserMedia(MediaConstraints constraints)
{
    // These checks run inside the coroutine, so a refusal reaches the caller when it awaits the
    // task. Nothing has been opened yet.
    if (!constraints.audio)
        throw EngineError(QStringLiteral("no audio was requested"));
    if (constraints.video)
        throw EngineError(QStringLiteral("video is not supported"));

    if (constraints.wantsProcessing() && !m_config.voiceProcessing)
        throw EngineError(QStringLiteral("voice processing is turned off"));

    const QString id = QStringLiteral("microphone-%1").arg(++g_streamSerial);
    // The constructor is private and open to this class as a friend; std::make_unique could not
    // call it.
    std::unique_ptr<LocalAudioStream> stream(new LocalAudioStream(id));
    stream->m_processed = constraints.wantsProcessing();
    if (stream->m_processed) {
        stream->m_output = acquireOutput(); // the echo probe must exist before the processor starts
        // Throwing here destroys the stream and with it its share of the output, so a playback
        // pipeline started just for the probe does not stay behind.
        if (stream->m_output->echoProbeName().isEmpty())
            throw EngineError(QStringLiteral("voice processing (webrtcdsp) is not installed"));
    }

    stream->m_pipeline = std::make_unique<detail::Pipeline>(QStringLiteral("velkari-%1").arg(id));
    detail::Pipeline &pipeline = *stream->m_pipeline;
    {
        // The handler shares ownership of the relay but holds the stream as a bare pointer, which
        // only the posted function may use. The error text is taken before posting, while the
        // message is still valid.
        std::shared_ptr<detail::Relay> relay = stream->m_relay;
        LocalAudioStream *target = stream.get();
        pipeline.setBusHandler([relay, target](GstMessage *message) {
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
                return;
            relay->post([target, error = detail::errorText(message)] { target->onPipelineError(error); });
        });
    }

    GstElement *source = makeSource(m_config);
    // Each element goes into the bin before a later step can throw; from then on the pipeline
    // frees it when the stream is destroyed.
    gst_bin_add(pipeline.bin(), source);
    GstElement *convert = detail::makeElement("audioconvert");
    GstElement *resample = detail::makeElement("audioresample");
    GstElement *caps = detail::makeElement("capsfilter");
    GstCaps *raw = detail::rawAudioCaps();
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    gst_bin_add_many(pipeline.bin(), convert, resample, caps, nullptr);
    // The element that feeds the muter: the caps filter, or the voice processor when there is one.
    // The links below depend on it.
    GstElement *last = caps;
    if (stream->m_processed) {
        GstElement *dsp = gst_element_factory_make("webrtcdsp", nullptr);
        if (!dsp)
            throw EngineError(QStringLiteral("voice processing (webrtcdsp) is not installed"));
        g_object_set(dsp, "probe", stream->m_output->echoProbeName().toUtf8().constData(), "echo-cancel",
                     gboolean(constraints.echoCancellation), "noise-suppression",
                     gboolean(constraints.noiseSuppression), "gain-control", gboolean(constraints.autoGainControl),
                     "delay-agnostic", TRUE, nullptr);
        gst_bin_add(pipeline.bin(), dsp);
        last = dsp;
    }
    // Placed after the voice processor and before the encoder: a muted microphone is still
    // captured and processed, and the encoder turns the silence into packets.
    stream->m_muter = detail::makeElement("volume");
    // Encoded here, once, whatever the number of connections that send it.
    GstElement *encoder = detail::makeElement("opusenc");
    gst_util_set_object_arg(G_OBJECT(encoder), "audio-type", "voice");
    // Our descriptions announce useinbandfec=1. The encoder adds the
    // redundancy only when told of a loss (packet-loss-percentage): with
    // that set from the peers' reports, Opus moved to SILK and a call at
    // 15 % loss kept the tone in 41-65 % of its seconds instead of 94-100 %
    // (CELT's concealment), so it stays 0. No DTX: a silent stream must
    // still show the peer it is alive.
    g_object_set(encoder, "inband-fec", TRUE, "dtx", FALSE, nullptr);
    GstElement *payloader = detail::makeElement("rtpopuspay");
    g_object_set(payloader, "pt", detail::kOpusPayload, nullptr);
    // The payloader takes the ssrc from these caps.
    GstElement *rtpCaps = detail::makeElement("capsfilter");
    GstCaps *rtp = detail::opusStreamCaps(stream->ssrc());
    g_object_set(rtpCaps, "caps", rtp, nullptr);
    gst_caps_unref(rtp);
    GstElement *sink = detail::makeElement("appsink");
    // Packets are handed on as they arrive instead of waiting for their clock time. With 20
    // queued, the oldest gives way to the next, so a slow reader cannot stall the capture.
    g_object_set(sink, "sync", FALSE, "max-buffers", 20, "drop", TRUE, nullptr);
    gst_bin_add_many(pipeline.bin(), stream->m_muter, encoder, payloader, rtpCaps, sink, nullptr);
    if (!gst_element_link_many(source, convert, resample, caps, nullptr)
        || (last != caps && !gst_element_link(caps, last))
        || !gst_element_link_many(last, stream->m_muter, encoder, payloader, rtpCaps, sink, nullptr))
        throw EngineError(QStringLiteral("the microphone pipeline could not be linked"));
    stream->m_fanout->attachTo(sink, stream->m_fanout);

    // The first buffer proves that the device delivers audio.
    {
        detail::GstRef<GstPad> pad(gst_element_get_static_pad(stream->m_muter, "sink"));
        struct FirstAudio {
            std::shared_ptr<detail::Relay> relay;
            LocalAudioStream *target; // used only by functions the relay runs
        };
        // Runs on a streaming thread, so it only posts. Returning REMOVE makes it fire once, and
        // removal also runs the destroy function that frees the FirstAudio.
        gst_pad_add_probe(
            pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
                auto *first = static_cast<FirstAudio *>(data);
                first->relay->post([target = first->target] { target->onFirstAudio(); });
                return GST_PAD_PROBE_REMOVE;
            },
            new FirstAudio{stream->m_relay, stream.get()},
            [](gpointer data) { delete static_cast<FirstAudio *>(data); });
    }

    // The timeout catches a device that starts without complaint but never delivers a buffer.
    detail::Completion opening(m_openTimeout, QStringLiteral("opening the microphone"));
    // Set before play(), since an error or the first buffer may be reported as soon as the
    // pipeline starts. It points into this coroutine's frame, so every way out after this must
    // clear it first.
    stream->m_opening = &opening;
    try {
        pipeline.play();
    } catch (const EngineError &error) {
        stream->m_opening = nullptr;
        stream->stop();
        throw EngineError(QStringLiteral("the microphone could not be opened: %1").arg(error.message()));
    }
    co_await qCoro(&opening, &detail::Completion::finished);
    // Nothing below touches this object: the stream does not depend on it, so
    // the device set may be gone by now.
    stream->m_opening = nullptr;
    // The stream is stopped before the throw, so the device is free again when the caller retries,
    // for instance without processing.
    if (!opening.error().isEmpty()) {
        stream->stop();
        throw EngineError(QStringLiteral("the microphone could not be opened: %1").arg(opening.error()));
    }
    qCDebug(lcWebrtc).noquote() << id << "open"
                                << (stream->m_processed ? "with voice processing" : "without processing");
    co_return stream;
}

std::unique_ptr<AudioRenderer> MediaDevices::createAudioRenderer(const QString &label)
{
    // The renderer is given a share of the output, so it joins the mix of the other renderers
    // instead of starting a second playback pipeline.
    return std::unique_ptr<AudioRenderer>(new AudioRenderer(acquireOutput(), label));
}

std::unique_ptr<PeerConnection> MediaDevices::createPeerConnection(const PeerConnectionConfig &config)
{
    // Takes nothing from this device set: a connection gets its audio later, through addTrack().
    return std::unique_ptr<PeerConnection>(new PeerConnection(config));
}

void MediaDevices::setSpeakerphoneOn(bool on)
{
    m_speakerphone = on;
    qCDebug(lcWebrtc) << "speakerphone" << on << "requested; playback stays on the default output";
}

} // namespace velkari::webrtc
