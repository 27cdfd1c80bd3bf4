/*
 * Loops a bundled ring or ringback sound through a GStreamer pipeline of its own. play() reads the
 * WAV into a Feed and hands it to the appsrc callback; from then on the streaming thread pulls
 * chunks through needData until stop() drops the pipeline. A sound that cannot be read, or an
 * EngineError while building, is logged and leaves nothing playing.
 */
#include "webrtc/call_sound.h"

#include "webrtc/detail/device_element.h"
#include "webrtc/detail/pipeline.h"
#include "webrtc/detail/relay.h"
#include "webrtc/engine_error.h"
#include "webrtc/webrtc_log.h"

#include <QFile>
#include <QtEndian>
#include <gst/app/gstappsrc.h>

namespace velkari::webrtc {

using namespace detail;

namespace {
// 16-bit mono PCM, looped from its start.
struct Feed {
    QByteArray pcm;
    int rate = 0;
    // A byte position that wraps at the end of pcm, while samples keeps growing so that timestamps
    // rise across loops.
    qsizetype offset = 0;
    guint64 samples = 0;
};

// The samples of a bundled 16-bit mono PCM WAV file; empty when it is not one.
Feed readWav(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    Feed feed;
    bool pcm16Mono = false;
    // Walks the RIFF chunks after the 12-byte header; each needs 8 bytes for its id and size.
    // Unknown chunks are stepped over.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // A chunk claiming more bytes than remain ends the walk; what was read before it still
        // counts.
        if (body + qsizetype(size) > bytes.size())
            break;
        if (id == "fmt " && size >= 16) {
            const auto format = qFromLittleEndian<quint16>(bytes.constData() + body);
            const auto channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            feed.rate = int(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
            const auto bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            pcm16Mono = format == 1 && channels == 1 && bits == 16 && feed.rate > 0;
        } else if (id == "data") {
            // Clearing the lowest bit drops an odd last byte, so the loop holds whole samples:
            // size 7 keeps 6 bytes.
            feed.pcm = bytes.mid(body, qsizetype(size) & ~qsizetype(1));
        }
        // RIFF pads odd chunks to an even length. A chunk at 12 with size 5 has its body at 20,
        // and the next starts at 26.
        at = body + qsizetype(size) + (size & 1);
    }
    if (!pcm16Mono || feed.pcm.isEmpty())
        return {};
    return feed;
}

// Streaming thread: the next 100 ms of the loop.
void needData(GstAppSrc *source, guint, gpointer data)
{
    Feed *feed = SharedData<Feed>::get(data);
    // Two bytes per sample: a rate of 44100 gives 4410 samples, or 8820 bytes.
    const qsizetype chunk = qsizetype(feed->rate / 10) * 2;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(chunk), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    // Wrapping each byte lets a sound shorter than one chunk repeat within the buffer.
    for (qsizetype i = 0; i < chunk; ++i)
        map.data[i] = guint8(feed->pcm.at((feed->offset + i) % feed->pcm.size()));
    gst_buffer_unmap(buffer, &map);
    const guint64 count = guint64(chunk / 2);
    // Computed from the running total instead of adding up durations, so rounding errors do not
    // accumulate.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(feed->samples, GST_SECOND, guint64(feed->rate));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(count, GST_SECOND, guint64(feed->rate));
    feed->samples += count;
    feed->offset = (feed->offset + chunk) % feed->pcm.size();
    // The push takes ownership of the buffer, so it is not released here.
    gst_app_src_push_buffer(source, buffer);
}
} // namespace

CallSound::CallSound(AudioConfig config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
}

CallSound::~CallSound()
{
    stop();
}

void CallSound::play(Kind kind)
{
    // Asking for the sound already playing lets it run on instead of restarting it.
    if (m_kind == kind)
        return;
    stop();
    const QString resource = kind == Kind::Ring ? QStringLiteral(":/velkari/sounds/ring.wav")
                                                : QStringLiteral(":/velkari/sounds/ringback.wav");
    auto feed = std::make_shared<Feed>(readWav(resource));
    if (feed->pcm.isEmpty()) {
        qCDebug(lcWebrtc).noquote() << "Call sound skipped: unreadable" << resource;
        return;
    }
    try {
        auto pipeline = std::make_unique<Pipeline>(kind == Kind::Ring ? QStringLiteral("call-ring")
                                                                      : QStringLiteral("call-ringback"));
        GstElement *source = makeElement("appsrc");
        GstCaps *caps
            = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                  "interleaved", "rate", G_TYPE_INT, feed->rate, "channels", G_TYPE_INT, 1, nullptr);
        // The queue limit in bytes equals the sample rate, which is half a second of 16-bit mono.
        g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, "is-live", FALSE, "max-bytes",
                     guint64(feed->rate), nullptr);
        gst_caps_unref(caps);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = &needData;
        // The holder keeps a share of the Feed for the callback after play() returns; the destroy
        // function releases it.
        gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, new SharedData<Feed>{feed},
                                  [](gpointer data) { SharedData<Feed>::destroy(data); });
        GstElement *convert = makeElement("audioconvert");
        GstElement *resample = makeElement("audioresample");
        GstElement *sink = nullptr;
        if (m_config.sink == AudioConfig::Sink::Measure) {
            sink = makeElement("fakesink");
            // Makes fakesink follow the clock; otherwise it would consume the endless loop as fast
            // as it arrives.
            g_object_set(sink, "sync", TRUE, nullptr);
        } else {
            sink = makeSystemSink(m_config.outputDevice);
        }
        gst_bin_add_many(pipeline->bin(), source, convert, resample, sink, nullptr);
        if (!gst_element_link_many(source, convert, resample, sink, nullptr))
            throw EngineError(QStringLiteral("the call sound could not be linked"));
        pipeline->play();
        // Stored only once play() has returned. After an EngineError m_kind stays empty, so the
        // same kind can be tried again.
        m_pipeline = std::move(pipeline);
        m_kind = kind;
    } catch (const EngineError &e) {
        qCDebug(lcWebrtc).noquote() << "Call sound skipped:" << e.message();
    }
}

void CallSound::stop()
{
    m_kind.reset();
    m_pipeline.reset(); // stops at once and joins the streaming thread
}

} // namespace velkari::webrtc
