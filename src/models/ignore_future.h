#pragma once
// Work started without anyone waiting for it ("start without waiting").
#include <QCoroTask>
#include <QString>

namespace velkari {

// Runs the (already started) task to its end; nobody waits for it. A failure
// that escapes it becomes one debug-log line "label: <its text>" and never
// reaches the event loop.
void ignoreFuture(QCoro::Task<void> task, QString label);

template <typename T> void ignoreFuture(QCoro::Task<T> task, QString label)
{
    auto discard = [](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); };
    ignoreFuture(discard(std::move(task)), std::move(label));
}

} // namespace velkari
