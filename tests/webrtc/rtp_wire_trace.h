#pragma once
// What our connections hand to the network: every RTP packet as it enters a
// nicesink (after the DTLS-SRTP encoder; SRTP leaves the header readable),
// by the connection's pipeline. A GStreamer tracer sees every push in the
// process, so no hook into the engine is needed.
#include <gst/gst.h>

#include <QString>
#include <map>
#include <mutex>
#include <vector>

namespace fixture {

struct RtpHeader {
    quint16 seq = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
};

class RtpWireTrace {
public:
    // One per process: starts the tracer on first use.
    static RtpWireTrace &instance();

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_packets.clear();
    }
    // Packets of `ssrc` sent so far, per pipeline name.
    std::map<QString, std::vector<RtpHeader>> sentBy(quint32 ssrc) const
    {
        std::lock_guard lock(m_mutex);
        std::map<QString, std::vector<RtpHeader>> out;
        for (const auto &[pipeline, packets] : m_packets)
            for (const RtpHeader &p : packets)
                if (p.ssrc == ssrc)
                    out[pipeline].push_back(p);
        return out;
    }

    void record(GstPad *pad, GstBuffer *buffer);

private:
    RtpWireTrace();
    mutable std::mutex m_mutex;
    std::map<QString, std::vector<RtpHeader>> m_packets;
};

namespace detail {
struct WireTracer {
    GstTracer parent;
};
struct WireTracerClass {
    GstTracerClass parent_class;
};
inline void onPush(GObject *, GstClockTime, GstPad *pad, GstBuffer *buffer)
{
    RtpWireTrace::instance().record(pad, buffer);
}
inline void onPushList(GObject *, GstClockTime, GstPad *pad, GstBufferList *list)
{
    for (guint i = 0; i < gst_buffer_list_length(list); ++i)
        RtpWireTrace::instance().record(pad, gst_buffer_list_get(list, i));
}
G_DEFINE_TYPE(WireTracer, wire_tracer, GST_TYPE_TRACER)
inline void wire_tracer_class_init(WireTracerClass *)
{
}
inline void wire_tracer_init(WireTracer *self)
{
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-pre", G_CALLBACK(onPush));
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-list-pre", G_CALLBACK(onPushList));
}
} // namespace detail

inline RtpWireTrace &RtpWireTrace::instance()
{
    static RtpWireTrace trace;
    return trace;
}

inline RtpWireTrace::RtpWireTrace()
{
    gst_init(nullptr, nullptr);
    g_object_new(detail::wire_tracer_get_type(), nullptr); // lives as long as the process
}

inline void RtpWireTrace::record(GstPad *pad, GstBuffer *buffer)
{
    GstPad *peer = gst_pad_get_peer(pad);
    if (!peer)
        return;
    GstElement *element = gst_pad_get_parent_element(peer);
    gst_object_unref(peer);
    if (!element)
        return;
    GstElementFactory *factory = gst_element_get_factory(element);
    const bool toNetwork = factory && g_str_equal(GST_OBJECT_NAME(factory), "nicesink");
    QString pipeline;
    if (toNetwork) {
        GstObject *top = GST_OBJECT(gst_object_ref(element));
        while (GstObject *up = gst_object_get_parent(top)) {
            gst_object_unref(top);
            top = up;
        }
        pipeline = QString::fromUtf8(GST_OBJECT_NAME(top));
        gst_object_unref(top);
    }
    gst_object_unref(element);
    guint8 header[12];
    if (!toNetwork || gst_buffer_extract(buffer, 0, header, sizeof header) != sizeof header)
        return;
    // RTP version 2, and not RTCP (payload types 200-204 with the marker bit).
    if ((header[0] & 0xc0) != 0x80 || (header[1] >= 200 && header[1] <= 204))
        return;
    RtpHeader rtp;
    rtp.seq = quint16(header[2] << 8 | header[3]);
    rtp.timestamp = quint32(header[4]) << 24 | quint32(header[5]) << 16 | quint32(header[6]) << 8 | header[7];
    rtp.ssrc = quint32(header[8]) << 24 | quint32(header[9]) << 16 | quint32(header[10]) << 8 | header[11];
    std::lock_guard lock(m_mutex);
    m_packets[pipeline].push_back(rtp);
}

} // namespace fixture
