/*
 * Lets one waiter learn the outcome of an asynchronous step, whichever comes first: a reply, an
 * error or the timeout. succeed() and fail() settle it once and emit finished(); later outcomes
 * are dropped. makePromise() carries a GStreamer answer from its thread through the relay to these
 * two.
 */
#include <gst/gst.h>

#include "webrtc/detail/completion.h"

namespace velkari::webrtc::detail {

Completion::Completion(std::chrono::milliseconds timeout, QString what)
    : m_relay(Relay::create(this))
    , m_what(std::move(what))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fail(m_what + QStringLiteral(" timed out")); });
    // The time runs from construction, not from when somebody starts waiting.
    m_timer.start(timeout);
}

Completion::~Completion()
{
    // Detached first, so that an answer still under way finds no target. The reply belongs to this
    // object, and pointers from reply() end with it.
    m_relay->detach();
    if (m_reply)
        gst_structure_free(m_reply);
}

void Completion::succeed(GstStructure *reply)
{
    // The structure was handed over even when it comes too late, so it is freed here.
    if (m_finished) {
        if (reply)
            gst_structure_free(reply);
        return;
    }
    m_finished = true;
    m_timer.stop();
    m_reply = reply;
    // Emitted last, with the state already set: the resumed waiter may destroy this object.
    Q_EMIT finished();
}

void Completion::fail(const QString &error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    // A failure thus never leaves error() empty: with "offer" as the step, an empty text becomes
    // "offer failed".
    m_error = error.isEmpty() ? m_what + QStringLiteral(" failed") : error;
    Q_EMIT finished();
}

void Completion::failLater(const QString &error)
{
    // Qt drops the queued call if this object is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this, error] { fail(error); }, Qt::QueuedConnection);
}

GstPromise *Completion::makePromise()
{
    // The callback may run on any thread, also after this object is gone: it
    // only holds the relay.
    struct Data {
        std::shared_ptr<Relay> relay;
        Completion *target; // dereferenced only by functions the relay runs
    };
    auto *data = new Data{m_relay, this};
    return gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer user) {
            auto *d = static_cast<Data *>(user);
            // Already settled when this callback runs, so the wait returns the result at once.
            const GstPromiseResult result = gst_promise_wait(promise);
            QString error;
            std::shared_ptr<GstStructure> copy;
            if (result == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(promise);
                if (reply && gst_structure_has_field(reply, "error")) {
                    GError *gerror = nullptr;
                    gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr);
                    error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("unknown error");
                    if (gerror)
                        g_error_free(gerror);
                } else if (reply) {
                    // The promise owns its reply, so a copy travels on. The shared pointer frees
                    // it even if the posted function never runs.
                    copy.reset(gst_structure_copy(reply), gst_structure_free);
                }
            } else {
                error = result == GST_PROMISE_RESULT_INTERRUPTED ? QStringLiteral("interrupted")
                                                                 : QStringLiteral("expired");
            }
            // The completion is the relay's target: the function runs only while it lives.
            Completion *target = d->target;
            // succeed() takes ownership of what it gets, hence the second copy. An answer without
            // a reply still counts as success, with null.
            d->relay->post([target, error, copy] {
                if (error.isEmpty())
                    target->succeed(copy ? gst_structure_copy(copy.get()) : nullptr);
                else
                    target->fail(target->m_what + QStringLiteral(": ") + error);
            });
        },
        data, [](gpointer user) { delete static_cast<Data *>(user); });
}

} // namespace velkari::webrtc::detail
