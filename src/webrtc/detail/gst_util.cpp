/*
 * Creates elements and caps in the forms the pipelines agree on, and turns bus messages into
 * readable text. A missing element becomes an exception here, so callers need no null checks.
 */
#include "webrtc/detail/gst_util.h"

#include "webrtc/engine_error.h"

#include <mutex>

namespace velkari::webrtc::detail {

void ensureGstreamer()
{
    static std::once_flag once;
    // Safe to call from several threads: latecomers wait until the first call has finished
    // initialising.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

GstElement *makeElement(const char *factory, const char *name)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        throw EngineError(QStringLiteral("GStreamer element %1 is not installed").arg(QLatin1String(factory)));
    // The reference is still floating: adding the element to a bin hands it over, otherwise the
    // caller must release it.
    return element;
}

GstCaps *rawAudioCaps()
{
    // The caller owns the returned caps and must unref them, also after setting them on an
    // element.
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kSampleRate,
                               "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
}

GstCaps *opusRtpCaps()
{
    return gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name", G_TYPE_STRING,
                               "OPUS", "payload", G_TYPE_INT, kOpusPayload, "clock-rate", G_TYPE_INT, 48000, nullptr);
}

QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &error, &debug);
    // Messages other than errors and warnings leave error null and give "name: ?".
    QString text = QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                                error ? QString::fromUtf8(error->message) : QStringLiteral("?"));
    if (error)
        g_error_free(error);
    g_free(debug);
    return text;
}

} // namespace velkari::webrtc::detail
