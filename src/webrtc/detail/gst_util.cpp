/*
 * Small helpers for the rest of the engine: starting GStreamer, creating elements, describing
 * audio formats as caps and turning bus messages into text. The Opus caps build on each other,
 * with opusRtpCaps() as the common base that the stream and offer variants extend. The caps
 * functions return a new reference that the caller must unref.
 */
#include "webrtc/detail/gst_util.h"

#include "webrtc/engine_error.h"

#include <mutex>

namespace velkari::webrtc::detail {

void ensureGstreamer()
{
    // Any thread may come first; others wait until the initialisation is done.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

GstElement *makeElement(const char *factory, const char *name)
{
    // A null name lets GStreamer pick a unique one. The element is returned floating, so the first
    // bin it is added to becomes its owner.
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        throw EngineError(QStringLiteral("GStreamer element %1 is not installed").arg(QLatin1String(factory)));
    return element;
}

GstCaps *rawAudioCaps()
{
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kSampleRate,
                               "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
}

GstCaps *opusRtpCaps()
{
    return gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name", G_TYPE_STRING,
                               "OPUS", "payload", G_TYPE_INT, kOpusPayload, "clock-rate", G_TYPE_INT, 48000, nullptr);
}

GstCaps *opusStreamCaps(guint ssrc)
{
    GstCaps *caps = opusRtpCaps();
    // The order is the payloader's, so an offer made before the first packet
    // reads the same as one made after it.
    gst_caps_set_simple(caps, "encoding-params", G_TYPE_STRING, "2", "ssrc", G_TYPE_UINT, ssrc, "sprop-stereo",
                        G_TYPE_STRING, "0", "sprop-maxcapturerate", G_TYPE_STRING, "48000", nullptr);
    return caps;
}

GstCaps *opusOfferCaps(std::optional<guint> ssrc)
{
    // Fields keep the order in which they are set, which is why the SSRC goes in between the two
    // fixed groups. Without one, the SSRC and both sprop fields are left out.
    GstCaps *caps = opusRtpCaps();
    gst_caps_set_simple(caps, "encoding-params", G_TYPE_STRING, "2", nullptr);
    if (ssrc)
        gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, *ssrc, nullptr);
    gst_caps_set_simple(caps, "minptime", G_TYPE_STRING, "10", "useinbandfec", G_TYPE_STRING, "1", nullptr);
    if (ssrc) // what the payloader adds: the same offer before and after the first packet
        gst_caps_set_simple(caps, "sprop-stereo", G_TYPE_STRING, "0", "sprop-maxcapturerate", G_TYPE_STRING, "48000",
                            nullptr);
    return caps;
}

QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    // Other message types leave the error null, and the text becomes the source's name followed by
    // "?".
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &error, &debug);
    QString text = QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                                error ? QString::fromUtf8(error->message) : QStringLiteral("?"));
    // g_error_free() does not accept null, while g_free() does.
    if (error)
        g_error_free(error);
    g_free(debug);
    return text;
}

} // namespace velkari::webrtc::detail
