/*
 * Mixes the audio of several renderers and plays it through one GStreamer pipeline. start() builds
 * the chain, sets it running and enters it in a process-wide list that running() reads; after that
 * addBranch() and removeBranch() change the pipeline while it plays. Renderer audio enters at a
 * branch's appsrc, passes its volume and level meter and meets the other branches in the mixer.
 * Each OutputBranch holds a shared pointer to its output, so the output outlives its branches.
 */
#include "webrtc/detail/audio_output.h"

#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/device_element.h"
#include "webrtc/engine_error.h"
#include "webrtc/webrtc_log.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace velkari::webrtc::detail {

namespace {
std::atomic<int> g_outputSerial{0};
std::atomic<int> g_branchSerial{0};

// Guards g_running. The list holds weak pointers so that being listed does not keep an output
// playing.
std::mutex g_runningMutex;
std::vector<std::weak_ptr<AudioOutput>> g_running;

// GStreamer 1.22 and later: an audiomixer that produces output with no source.
bool mixerCanRunAlone()
{
    // Worked out once per process by looking for the property on a throwaway mixer. If no mixer
    // can be made the answer is false, and makeElement() in the fallback path then throws with the
    // element's name.
    static const bool can = [] {
        GstElement *probe = gst_element_factory_make("audiomixer", nullptr);
        if (!probe)
            return false;
        const bool found = g_object_class_find_property(G_OBJECT_GET_CLASS(probe), "force-live") != nullptr;
        discardElement(probe);
        return found;
    }();
    return can;
}

GstElement *rawCapsFilter()
{
    GstElement *filter = makeElement("capsfilter");
    GstCaps *caps = rawAudioCaps();
    // The filter takes its own reference to the caps, so ours is dropped right after.
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return filter;
}
} // namespace

std::shared_ptr<AudioOutput> AudioOutput::start(const AudioConfig &config)
{
    // The constructor is private, out of reach of std::make_shared. The output must be owned by a
    // shared_ptr from the start, because addBranch() calls shared_from_this().
    std::shared_ptr<AudioOutput> output(new AudioOutput);
    const int serial = ++g_outputSerial;
    output->m_pipeline = std::make_unique<Pipeline>(QStringLiteral("velkari-output-%1").arg(serial));
    if (config.voiceProcessing && voiceProcessingAvailable())
        output->m_probeName = QStringLiteral("velkari-echo-probe-%1").arg(serial);
    const QString name = output->m_pipeline->name();
    // The handler captures the name by value and not the output, so it neither keeps the output
    // alive nor points at a destroyed one.
    output->m_pipeline->setBusHandler([name](GstMessage *message) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            qCWarning(lcWebrtc).noquote() << name << "error:" << errorText(message);
    });

    std::vector<GstElement *> chain;
    if (mixerCanRunAlone()) {
        // The mixer runs on its own clock with no source at all, so no silent
        // source (a thread woken every 10 ms) has to keep it going. The
        // renderers' appsrc elements come later: their latency is known now.
        // force-live can only be given at construction.
        output->m_mixer
            = gst_element_factory_make_full("audiomixer", "name", "mixer", "force-live", TRUE, "min-upstream-latency",
                                            guint64(kFanoutSourceMinLatency), nullptr);
    } else {
        GstElement *silence = makeElement("audiotestsrc");
        g_object_set(silence, "wave", 4 /* silence */, "is-live", TRUE, "samplesperbuffer", 480, nullptr);
        // The silent source heads the chain, so the loop below links it into the mixer like any
        // other neighbour. In the other case the chain begins with the mixer itself.
        chain = {silence, rawCapsFilter()};
        output->m_mixer = makeElement("audiomixer", "mixer");
    }
    // makeElement() throws by itself, but gst_element_factory_make_full() returns null on failure.
    if (!output->m_mixer)
        throw EngineError(QStringLiteral("the playback mixer could not be created"));
    // Room for renderer audio that arrives a little late through its appsrc.
    g_object_set(output->m_mixer, "latency", guint64(20 * GST_MSECOND), nullptr);
    GstElement *mixCaps = rawCapsFilter();
    GstElement *convert = makeElement("audioconvert");
    GstElement *resample = makeElement("audioresample");
    GstElement *sink = nullptr;
    if (config.sink == AudioConfig::Sink::Measure) {
        sink = makeElement("fakesink");
        // With sync on, the sink takes buffers at the pace of the clock, as a real device would,
        // instead of as fast as they come. With async off, it does not hold up the state change
        // waiting for a first buffer.
        g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
    } else {
        sink = makeSystemSink(config.outputDevice);
    }
    chain.insert(chain.end(), {output->m_mixer, mixCaps});
    if (!output->m_probeName.isEmpty())
        chain.push_back(makeElement("webrtcechoprobe", output->m_probeName.toUtf8().constData()));
    chain.insert(chain.end(), {convert, resample, sink});
    // Elements can only be linked inside a common parent, so all are added before the first link.
    // The bin also takes ownership of them here.
    for (GstElement *element : chain)
        gst_bin_add(output->m_pipeline->bin(), element);
    for (size_t i = 1; i < chain.size(); ++i)
        if (!gst_element_link(chain[i - 1], chain[i]))
            throw EngineError(QStringLiteral("the audio output could not be linked"));
    {
        // Metered right behind the mixer, where the format is still the fixed raw one, and before
        // play() so that the first buffers count too.
        GstRef<GstPad> mixed(gst_element_get_static_pad(mixCaps, "src"));
        output->m_playback = PlaybackMeter::watch(mixed.get());
    }
    output->m_pipeline->play();
    {
        std::lock_guard lock(g_runningMutex);
        // Outputs do not take themselves off the list; dead entries are cleared here and skipped
        // by running(). Appending keeps the list oldest first.
        std::erase_if(g_running, [](const std::weak_ptr<AudioOutput> &o) { return o.expired(); });
        g_running.push_back(output);
    }
    qCDebug(lcWebrtc).noquote() << name << "started";
    return output;
}

std::vector<std::shared_ptr<AudioOutput>> AudioOutput::running()
{
    std::lock_guard lock(g_runningMutex);
    std::vector<std::shared_ptr<AudioOutput>> outputs;
    for (const auto &weak : g_running)
        if (auto output = weak.lock())
            outputs.push_back(std::move(output));
    return outputs;
}

QStringList AudioOutput::elementFactories() const
{
    return m_pipeline->elementFactories();
}

// No branch is left at this point, since each one holds a reference to the output. The pipeline
// goes afterwards, as a member.
AudioOutput::~AudioOutput()
{
    qCDebug(lcWebrtc).noquote() << m_pipeline->name() << "stopped";
}

std::unique_ptr<OutputBranch> AudioOutput::addBranch(const QString &label)
{
    const QString binName = QStringLiteral("renderer-%1").arg(++g_branchSerial);
    // The new bin is floating, owned by nobody until the pipeline takes it. Each element joins the
    // bin as soon as it exists, so dropping the bin in the catch block frees them all.
    GstElement *bin = gst_bin_new(binName.toUtf8().constData());
    GstElement *appsrc = nullptr;
    GstElement *volume = nullptr;
    auto meter = std::make_shared<LevelMeter>();
    try {
        appsrc = makeElement("appsrc");
        gst_bin_add(GST_BIN(bin), appsrc);
        configureFanoutSource(appsrc);
        volume = makeElement("volume");
        gst_bin_add(GST_BIN(bin), volume);
        GstElement *caps = rawCapsFilter();
        gst_bin_add(GST_BIN(bin), caps);
        if (!gst_element_link_many(appsrc, volume, caps, nullptr))
            throw EngineError(QStringLiteral("renderer branch could not be linked"));
        // The ghost pad makes the inner pad linkable from outside the bin. The meter sits behind
        // the volume element, so it sees the audio after volume and mute.
        GstRef<GstPad> src(gst_element_get_static_pad(caps, "src"));
        gst_element_add_pad(bin, gst_ghost_pad_new("src", src.get()));
        meter->watch(src.get(), meter);
    } catch (...) {
        gst_object_unref(gst_object_ref_sink(bin));
        throw;
    }

    gst_bin_add(m_pipeline->bin(), bin);
    // A request pad exists for this branch alone and has to be given back to the mixer, both on
    // failure here and in removeBranch().
    GstRef<GstPad> mixPad(gst_element_request_pad_simple(m_mixer, "sink_%u"));
    GstRef<GstPad> ghost(gst_element_get_static_pad(bin, "src"));
    if (!mixPad || gst_pad_link(ghost.get(), mixPad.get()) != GST_PAD_LINK_OK) {
        if (mixPad)
            gst_element_release_request_pad(m_mixer, mixPad.get());
        // The pipeline held the only reference, so this also frees the bin.
        gst_bin_remove(m_pipeline->bin(), bin);
        throw EngineError(QStringLiteral("renderer branch could not join the mixer"));
    }
    // An element added to a running pipeline stays stopped until it is brought to its parent's
    // state.
    gst_element_sync_state_with_parent(bin);
    // The pipeline's latency was worked out before this live branch existed;
    // a sink that waits longer than that figure (pulsesink: 180 ms) takes
    // every buffer from the branch as late and plays silence.
    gst_bin_recalculate_latency(m_pipeline->bin());
    qCDebug(lcWebrtc).noquote() << binName << "added for" << label;
    return std::make_unique<OutputBranch>(shared_from_this(), bin, appsrc, volume, meter);
}

void AudioOutput::removeBranch(GstElement *bin)
{
    // Stop the branch first (joins its appsrc thread), then take it off the mixer.
    gst_element_set_locked_state(bin, TRUE);
    // The state was locked first so that a state change of the pipeline cannot start the branch
    // again while it is taken apart.
    gst_element_set_state(bin, GST_STATE_NULL);
    GstRef<GstPad> ghost(gst_element_get_static_pad(bin, "src"));
    GstRef<GstPad> mixPad(gst_pad_get_peer(ghost.get()));
    if (mixPad) {
        gst_pad_unlink(ghost.get(), mixPad.get());
        gst_element_release_request_pad(m_mixer, mixPad.get());
    }
    // Drops the pipeline's reference only; the OutputBranch still holds its own until its
    // destructor ends.
    gst_bin_remove(m_pipeline->bin(), bin);
}

// Takes a reference to the bin alone. The appsrc and the volume element are borrowed and stay
// valid because the bin owns them.
OutputBranch::OutputBranch(std::shared_ptr<AudioOutput> output, GstElement *bin, GstElement *appsrc, GstElement *volume,
                           std::shared_ptr<LevelMeter> meter)
    : m_output(std::move(output))
    , m_bin(GST_ELEMENT(gst_object_ref(bin)))
    , m_appsrc(appsrc)
    , m_volume(volume)
    , m_meter(std::move(meter))
{
}

OutputBranch::~OutputBranch()
{
    // The branch must leave the pipeline before its last reference goes. m_output is released
    // after this body, which may end the whole output if this was its last user.
    m_output->removeBranch(m_bin);
    gst_object_unref(m_bin);
}

void OutputBranch::setVolume(double volume)
{
    // A linear factor: 1.0 leaves the audio unchanged.
    g_object_set(m_volume, "volume", volume, nullptr);
}

void OutputBranch::setMuted(bool muted)
{
    // Mute is separate from the volume, so unmuting brings back the volume set before.
    g_object_set(m_volume, "mute", gboolean(muted), nullptr);
}

} // namespace velkari::webrtc::detail
