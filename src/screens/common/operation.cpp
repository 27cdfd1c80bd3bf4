#include "operation.h"

#include "models/failure_text.h"

namespace velkari {

Operation *Operation::start(QCoro::Task<void> task, QObject *parent)
{
    auto *operation = new Operation(parent);
    watch(operation, std::move(task));
    return operation;
}

QCoro::Task<void> Operation::watch(QPointer<Operation> operation, QCoro::Task<void> task)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // The view may have dropped the handle meanwhile; the work itself is done either way.
    if (operation)
        operation->complete(error);
}

void Operation::complete(std::exception_ptr error)
{
    m_running = false;
    m_failed = static_cast<bool>(error);
    m_errorMessage = error ? screenFailureMessage(error) : QString();
    emit finished();
}

} // namespace velkari
