/*
 * Converts session descriptions between text and GStreamer's form, and inspects or edits SDP text.
 * toGst(), refusesAudio() and mediaIds() share parse(), which gives null for unusable text;
 * toGst() turns that into an exception, while the other two return a neutral result.
 * withoutUnmatchedFeedback() works on the raw lines instead, so whatever it does not remove keeps
 * its wording and order.
 */
#include "webrtc/detail/sdp_util.h"

#include "webrtc/engine_error.h"

namespace velkari::webrtc::detail {

namespace {
// The caller owns the returned message and must free it or hand it on. Null stands for blank text,
// a parse failure or a missing version or media line.
GstSDPMessage *parse(const QString &sdp)
{
    const QByteArray text = sdp.toUtf8();
    if (text.trimmed().isEmpty())
        return nullptr;
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    // The parser accepts nearly anything; a description needs at least these.
    if (!gst_sdp_message_get_version(message) || gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    return message;
}
} // namespace

GstWebRTCSessionDescription *toGst(const SessionDescription &description)
{
    // The type is settled before parsing, so an unknown one throws while no message is allocated
    // yet.
    GstWebRTCSDPType type;
    if (description.type == QLatin1String("offer"))
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (description.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else if (description.type == QLatin1String("pranswer"))
        type = GST_WEBRTC_SDP_TYPE_PRANSWER;
    else
        throw EngineError(QStringLiteral("unknown session description type \"%1\"").arg(description.type));
    GstSDPMessage *message = parse(description.sdp);
    if (!message)
        throw EngineError(QStringLiteral("the %1 is not a valid SDP").arg(description.type));
    // The new description takes ownership of the message, so it is not freed here.
    return gst_webrtc_session_description_new(type, message);
}

SessionDescription fromGst(const GstWebRTCSessionDescription *description)
{
    SessionDescription result;
    result.type = QString::fromUtf8(gst_webrtc_sdp_type_to_string(description->type));
    gchar *text = gst_sdp_message_as_text(description->sdp);
    result.sdp = QString::fromUtf8(text);
    g_free(text);
    return result;
}

QString withoutUnmatchedFeedback(const QString &sdp)
{
    const QString eol = sdp.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = sdp.split(eol);
    qsizetype sectionStart = 0;
    // Handles the lines from "from" up to but not including "to", and returns the section's end
    // after removals.
    const auto filterSection = [&lines](qsizetype from, qsizetype to) {
        bool extension = false;
        for (qsizetype i = from; i < to; ++i)
            extension = extension
                || (lines.at(i).startsWith(QLatin1String("a=extmap:"))
                    && lines.at(i).contains(QLatin1String("transport-wide-cc")));
        if (extension)
            return to;
        // Walks backwards so that a removal does not shift lines still to be checked.
        // "a=rtcp-fb:111 transport-cc" goes, while "a=rtcp-fb:111 nack" stays.
        for (qsizetype i = to - 1; i >= from; --i) {
            if (lines.at(i).startsWith(QLatin1String("a=rtcp-fb:"))
                && lines.at(i).endsWith(QLatin1String(" transport-cc"))) {
                lines.removeAt(i);
                --to;
            }
        }
        return to;
    };
    // Runs one step past the last line so that the final section is closed too.
    for (qsizetype i = 0; i <= lines.size(); ++i) {
        if (i == lines.size() || lines.at(i).startsWith(QLatin1String("m="))) {
            if (i > sectionStart && lines.at(sectionStart).startsWith(QLatin1String("m=")))
                i = filterSection(sectionStart, i);
            sectionStart = i;
        }
    }
    return lines.join(eol);
}

bool refusesAudio(const QString &sdp)
{
    GstSDPMessage *message = parse(sdp);
    if (!message)
        return false; // not a description at all: refused elsewhere
    bool usable = false;
    for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(message, i);
        // One audio line with a non-zero port is enough: ports 0 and 9 give false, while a
        // description with only video gives true.
        usable
            = usable || (g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0 && gst_sdp_media_get_port(media) != 0);
    }
    gst_sdp_message_free(message);
    return !usable;
}

QStringList mediaIds(const QString &sdp)
{
    QStringList ids;
    GstSDPMessage *message = parse(sdp);
    if (!message)
        return ids;
    for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
        const gchar *mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(message, i), "mid");
        // A line without a mid still adds an entry, so list positions match media line indexes:
        // "0" followed by a line without one gives two entries.
        ids.append(mid ? QString::fromUtf8(mid) : QString());
    }
    gst_sdp_message_free(message);
    return ids;
}

} // namespace velkari::webrtc::detail
