#pragma once
#include <QCoroTask>
#include <QString>

namespace velkari {

// Runs work whose failure does not matter to the user to its end without
// anyone waiting for it; a failure becomes one debug-log line "label: error".
void ignoreFuture(QCoro::Task<void> task, QString label);

template <typename T> void ignoreFuture(QCoro::Task<T> task, QString label)
{
    auto discard = [](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); };
    ignoreFuture(discard(std::move(task)), std::move(label));
}

} // namespace velkari
