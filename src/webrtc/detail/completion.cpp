/*
 * Turns a GStreamer promise, a timeout or a direct call into one finished() signal. The first
 * outcome wins and later ones are discarded. Promise callbacks copy what they need on their own
 * thread and post it through the relay, so the result fields change only in functions the relay
 * runs or in direct calls.
 */
#include <gst/gst.h>

#include "webrtc/detail/completion.h"

namespace velkari::webrtc::detail {

Completion::Completion(std::chrono::milliseconds timeout, QString what)
    : relay_(Relay::create(this))
    , what_(std::move(what))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { fail(what_ + QStringLiteral(" timed out")); });
    // The time limit runs from construction, not from the moment someone starts waiting.
    timer_.start(timeout);
}

Completion::~Completion()
{
    // Detach first, so that no posted function can reach this object while it is torn down. The
    // reply is freed here, so a pointer from reply() must not outlive the completion.
    relay_->detach();
    if (reply_)
        gst_structure_free(reply_);
}

void Completion::succeed(GstStructure *reply)
{
    // Ownership passes in even when the result comes too late, for example after the timeout, so
    // the structure is freed here.
    if (finished_) {
        if (reply)
            gst_structure_free(reply);
        return;
    }
    finished_ = true;
    timer_.stop();
    // Stored before the signal, because a waiter may resume inside the emit and read it.
    reply_ = reply;
    Q_EMIT finished();
}

void Completion::fail(const QString &error)
{
    if (finished_)
        return;
    finished_ = true;
    timer_.stop();
    // An empty text would look like success to a reader of error(), so it is replaced: "offer"
    // becomes "offer failed".
    error_ = error.isEmpty() ? what_ + QStringLiteral(" failed") : error;
    Q_EMIT finished();
}

void Completion::failLater(const QString &error)
{
    // With this object as context, Qt drops the queued call if the completion is destroyed first.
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
    auto *data = new Data{relay_, this};
    return gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer user) {
            auto *d = static_cast<Data *>(user);
            // Does not block: the change function runs once the promise has left its pending
            // state.
            const GstPromiseResult result = gst_promise_wait(promise);
            QString error;
            // The reply belongs to the promise, so a copy travels to the other thread. The shared
            // pointer frees it even if the posted function never runs.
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
                    copy.reset(gst_structure_copy(reply), gst_structure_free);
                }
            } else {
                error = result == GST_PROMISE_RESULT_INTERRUPTED ? QStringLiteral("interrupted")
                                                                 : QStringLiteral("expired");
            }
            // The completion is the relay's target: the function runs only while it lives.
            Completion *target = d->target;
            // A reply without a structure counts as success with a null reply. Otherwise succeed()
            // gets a second copy, since it takes ownership while the shared one frees its own.
            d->relay->post([target, error, copy] {
                if (error.isEmpty())
                    target->succeed(copy ? gst_structure_copy(copy.get()) : nullptr);
                else
                    target->fail(target->what_ + QStringLiteral(": ") + error);
            });
        },
        data, [](gpointer user) { delete static_cast<Data *>(user); });
}

} // namespace velkari::webrtc::detail
