#include "background_task.h"

#include "controller/failure_text.h"
#include "models/debug_log.h"

namespace velkari {

namespace {
QCoro::Task<void> runGuarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(QStringLiteral("Uncaught zone error: ") + failureLogText(std::current_exception()));
    }
}
} // namespace

void startDetached(QCoro::Task<void> task)
{
    // Dropping the returned task detaches the coroutine; it frees itself at its end.
    runGuarded(std::move(task));
}

} // namespace velkari
