#include "failure_message.h"

#include "models/api_exception.h"

#include <stdexcept>

namespace velkari {

QString genericScreenFailure()
{
    return QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene.");
}

QString screenFailureMessage(std::exception_ptr error)
{
    // Only an ApiException carries a text meant for the user; everything else
    // stays generic on purpose so that transport details never reach the user.
    if (!error)
        return genericScreenFailure();
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // An empty text would make an empty snack bar.
        return e.message().isEmpty() ? genericScreenFailure() : e.message();
    } catch (...) {
        return genericScreenFailure();
    }
}

bool isAbortedByUser(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const RequestAborted &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString errorText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace velkari
