#include "failure_message.h"

#include <stdexcept>

namespace velkari {

QString genericScreenFailure()
{
    return QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene.");
}

QString screenFailureMessage(std::exception_ptr error)
{
    // Server failures (ApiException) add their own message here once the
    // models layer is linked; everything else stays generic on purpose so
    // that transport details never reach the user.
    Q_UNUSED(error);
    return genericScreenFailure();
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
