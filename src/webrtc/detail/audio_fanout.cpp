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
    for (GstElement *target : targets_)
        gst_object_unref(target);
}

void AudioFanout::addTarget(GstElement *appsrc)
{
    std::lock_guard lock(mutex_);
    if (std::find(targets_.begin(), targets_.end(), appsrc) == targets_.end())
        targets_.push_back(GST_ELEMENT(gst_object_ref(appsrc)));
}

void AudioFanout::removeTarget(GstElement *appsrc)
{
    // Taking the lock waits for a push in progress, so the target is no longer
    // used once this returns.
    std::lock_guard lock(mutex_);
    auto it = std::find(targets_.begin(), targets_.end(), appsrc);
    if (it != targets_.end()) {
        gst_object_unref(*it);
        targets_.erase(it);
    }
}

void AudioFanout::push(GstBuffer *buffer)
{
    received_ = true;
    if (!enabled_)
        return;
    std::lock_guard lock(mutex_);
    for (GstElement *target : targets_) {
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
        static_cast<SharedFanout *>(data)->ptr->push(gst_sample_get_buffer(sample));
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new SharedFanout{self},
                               [](gpointer data) { delete static_cast<SharedFanout *>(data); });
}

void configureFanoutSource(GstElement *appsrc)
{
    GstCaps *caps = rawAudioCaps();
    g_object_set(appsrc, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "block", FALSE,
                 "max-time", guint64(200 * GST_MSECOND), "leaky-type", 2 /* downstream: drop old */,
                 // Buffers are stamped on arrival: tell the sinks downstream how
                 // much later they may come, or a mixer cannot set its latency.
                 "min-latency", gint64(kFanoutSourceMinLatency), "max-latency", gint64(500 * GST_MSECOND), nullptr);
    gst_caps_unref(caps);
}

} // namespace velkari::webrtc::detail
