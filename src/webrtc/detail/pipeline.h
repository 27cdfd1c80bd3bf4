#pragma once
// Owns one GstPipeline: its bus is read synchronously on the posting thread and
// handed to a handler that must only post onwards (see Relay). Counts the live
// pipelines of the process so that tests can prove nothing is left running.
#include "webrtc/detail/gst_util.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

namespace velkari::webrtc::detail {

class Pipeline {
public:
    using BusHandler = std::function<void(GstMessage *)>;

    explicit Pipeline(const QString &name);
    ~Pipeline(); // stops the pipeline (joins its threads) and frees it
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    GstElement *element() const { return m_pipeline; }
    GstBin *bin() const { return GST_BIN(m_pipeline); }
    const QString &name() const { return m_name; }

    // Called on whatever thread posts a message; set before the pipeline starts.
    void setBusHandler(BusHandler handler);
    // The first error posted so far, for failures reported while changing state.
    QString firstError() const;

    // Starts the pipeline; throws EngineError when a state change fails at once.
    void play();
    void stop();

    // The factory names of every element inside, bins included (for tests
    // and diagnostics: which processing a pipeline holds).
    QStringList elementFactories() const;

    static int liveCount();

private:
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    QString m_name;
    GstElement *m_pipeline = nullptr;
    mutable std::mutex m_mutex;
    BusHandler m_handler;
    QString m_firstError;
};

} // namespace velkari::webrtc::detail
