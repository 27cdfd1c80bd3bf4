#include "ignore_future.h"

#include "failure_message.h"

#include <QDebug>

namespace velkari {

namespace {
QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qDebug().noquote() << label + QStringLiteral(": ") + errorText(std::current_exception());
    }
}
} // namespace

void ignoreFuture(QCoro::Task<void> task, QString label)
{
    // Dropping the returned task detaches the coroutine; it frees itself at its end.
    awaitAndLog(std::move(task), std::move(label));
}

} // namespace velkari
