#pragma once
// The local store's own thread: its database connection lives there, and
// every read and write runs there in the order it was asked for, so the GUI
// thread never waits for the disk. `co_await thread.run<T>(work)` resumes on
// the asking thread with the value, or with what the work threw.
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <functional>
#include <memory>

#include "api/off_thread.h"

namespace velkari {

class StoreThread {
public:
    StoreThread();
    // Runs what was asked for before it, then stops.
    ~StoreThread();
    StoreThread(const StoreThread &) = delete;
    StoreThread &operator=(const StoreThread &) = delete;

    // `work` must only touch what it owns or what lives on this thread.
    template <typename T> QFuture<OffThread<T>> run(std::function<T()> work);

private:
    QThread m_thread;
    QObject *m_context;
};

template <typename T> QFuture<OffThread<T>> StoreThread::run(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<OffThread<T>>>();
    QFuture<OffThread<T>> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_context,
        [promise, work = std::move(work)] {
            OffThread<T> out;
            try {
                out.value.emplace(work());
            } catch (...) {
                out.failure = std::current_exception();
            }
            promise->addResult(std::move(out));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace velkari
