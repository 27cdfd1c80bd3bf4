#pragma once
// Work for a pool thread whose result a coroutine awaits on its own thread:
// `co_await runOffThread<T>(work)` resumes where it was started, with the
// value or with what the work threw (rethrown by take()).
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velkari {

template <typename T> struct OffThread {
    std::optional<T> value;
    std::exception_ptr failure;

    T take()
    {
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
};

// `work` must only touch what it owns: it runs on another thread.
template <typename T> QFuture<OffThread<T>> runOffThread(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<OffThread<T>>>();
    QFuture<OffThread<T>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        OffThread<T> out;
        try {
            out.value.emplace(work());
        } catch (...) {
            // A QFuture would wrap a foreign exception: it travels as it is.
            out.failure = std::current_exception();
        }
        promise->addResult(std::move(out));
        promise->finish();
    });
    return future;
}

} // namespace velkari
