#include "ignore_future.h"

#include "models/debug_log.h"
#include "models/failure_text.h"

namespace velkari {

namespace {
QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(label + QStringLiteral(": ") + failureLogText(std::current_exception()));
    }
}
} // namespace

void ignoreFuture(QCoro::Task<void> task, QString label)
{
    // Dropping the returned task detaches the coroutine; it frees itself at its end.
    awaitAndLog(std::move(task), std::move(label));
}

} // namespace velkari
