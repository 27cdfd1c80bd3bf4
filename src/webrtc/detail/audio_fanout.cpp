#include "webrtc/detail/audio_fanout.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <algorithm>

namespace velkari::webrtc::detail {

namespace {
struct SharedFanout {
    std::shared_ptr<AudioFanout> ptr;
};
} // namespace

AudioFanout::~AudioFanout()
{
    for (GstElement *target : m_targets)
        gst_object_unref(target);
    if (m_caps)
        gst_caps_unref(m_caps);
}

void AudioFanout::addTarget(GstElement *appsrc)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_targets.begin(), m_targets.end(), appsrc) != m_targets.end())
        return;
    m_targets.push_back(GST_ELEMENT(gst_object_ref(appsrc)));
    if (m_caps)
        gst_app_src_set_caps(GST_APP_SRC(appsrc), m_caps);
}

void AudioFanout::removeTarget(GstElement *appsrc)
{
    // Taking the lock waits for a push in progress, so the target is no longer
    // used once this returns.
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_targets.begin(), m_targets.end(), appsrc);
    if (it != m_targets.end()) {
        gst_object_unref(*it);
        m_targets.erase(it);
    }
}

void AudioFanout::push(GstBuffer *buffer, GstCaps *caps)
{
    m_received = true;
    if (!m_enabled)
        return;
    std::lock_guard lock(m_mutex);
    if (caps && caps != m_caps && (!m_caps || !gst_caps_is_equal(caps, m_caps))) {
        gst_caps_replace(&m_caps, caps);
        for (GstElement *target : m_targets)
            gst_app_src_set_caps(GST_APP_SRC(target), m_caps);
    }
    for (GstElement *target : m_targets) {
        // Each consumer stamps the buffer with its own pipeline's clock.
        GstBuffer *copy = gst_buffer_copy(buffer);
        GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        gst_app_src_push_buffer(GST_APP_SRC(target), copy);
    }
}

void AudioFanout::attachTo(GstElement *appsink, const std::shared_ptr<AudioFanout> &self)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *sink, gpointer data) -> GstFlowReturn {
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        static_cast<SharedFanout *>(data)->ptr->push(gst_sample_get_buffer(sample), gst_sample_get_caps(sample));
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new SharedFanout{self},
                               [](gpointer data) { delete static_cast<SharedFanout *>(data); });
}

void configureFanoutSource(GstElement *appsrc, bool rawAudio)
{
    if (rawAudio) {
        GstCaps *caps = rawAudioCaps();
        g_object_set(appsrc, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    g_object_set(appsrc, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "block", FALSE, "max-time",
                 guint64(200 * GST_MSECOND), "leaky-type", 2 /* downstream: drop old */,
                 // Raw audio is stamped on arrival and mixed: tell the mixer how
                 // much later it may come. Encoded packets go out as they come;
                 // a latency here would hold each of them that long in the
                 // connection's send path (20 ms more mouth-to-ear, measured).
                 "min-latency", gint64(rawAudio ? kFanoutSourceMinLatency : 0), "max-latency",
                 gint64(500 * GST_MSECOND), nullptr);
}

} // namespace velkari::webrtc::detail
