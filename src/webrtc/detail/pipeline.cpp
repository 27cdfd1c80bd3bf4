/*
 * Wraps a GStreamer pipeline from creation to teardown. A sync handler installed at construction
 * runs on whichever thread posts a message, records the first error, passes the message to the
 * registered handler and then discards it. play() uses that record to explain a start that fails
 * at once. m_mutex guards the handler and the error text, which posting threads and callers share.
 */
#include "webrtc/detail/pipeline.h"

#include "webrtc/engine_error.h"
#include "webrtc/webrtc_log.h"

#include <atomic>

namespace velkari::webrtc::detail {

namespace {
std::atomic<int> g_liveCount{0};
}

Pipeline::Pipeline(const QString &name)
    : m_name(name)
{
    ensureGstreamer();
    m_pipeline = gst_pipeline_new(name.toUtf8().constData());
    GstRef<GstBus> bus(gst_element_get_bus(m_pipeline));
    gst_bus_set_sync_handler(bus.get(), &Pipeline::onBusMessage, this, nullptr);
    ++g_liveCount;
}

Pipeline::~Pipeline()
{
    // Streaming threads must end first, since onBusMessage reaches this object through a raw
    // pointer; then the handler is removed and the pipeline released.
    stop();
    GstRef<GstBus> bus(gst_element_get_bus(m_pipeline));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_object_unref(m_pipeline);
    --g_liveCount;
}

void Pipeline::setBusHandler(BusHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

QString Pipeline::firstError() const
{
    std::lock_guard lock(m_mutex);
    return m_firstError;
}

void Pipeline::play()
{
    // Only an immediate failure throws; a start that completes asynchronously and fails later
    // shows up as a bus message.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const QString error = firstError();
        stop();
        throw EngineError(error.isEmpty() ? QStringLiteral("%1 could not start").arg(m_name) : error);
    }
}

void Pipeline::stop()
{
    // Blocks until every streaming thread of the pipeline has ended.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

QStringList Pipeline::elementFactories() const
{
    QStringList names;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(m_pipeline));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
            if (factory)
                names << QString::fromUtf8(GST_OBJECT_NAME(factory));
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            // The set of elements changed during the walk, which now restarts from the beginning;
            // names kept from before would appear twice.
            names.clear();
            gst_iterator_resync(it);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
}

int Pipeline::liveCount()
{
    return g_liveCount.load();
}

GstBusSyncReply Pipeline::onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *self = static_cast<Pipeline *>(data);
    BusHandler handler;
    {
        std::lock_guard lock(self->m_mutex);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && self->m_firstError.isEmpty())
            self->m_firstError = errorText(message);
        // Copied so that the call below runs without m_mutex; a handler calling firstError() would
        // otherwise deadlock.
        handler = self->m_handler;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        qCDebug(lcWebrtc).noquote() << self->m_name << "warning:" << errorText(message);
    // The message is released right after this call, so a handler that keeps it needs its own
    // reference.
    if (handler)
        handler(message);
    // Nothing reads the bus asynchronously: that would need a GLib main loop.
    // A sync handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace velkari::webrtc::detail
