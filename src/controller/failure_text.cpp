/*
 * Each function rethrows the stored exception inside a try block, because an exception_ptr can
 * only be examined by catching it. A null pointer throws nothing and falls through to the default
 * result after the block.
 */
#include "failure_text.h"

#include "models/api_exception.h"

namespace velkari {

QString controllerErrorText(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (...) {
    }
    return genericControllerErrorText();
}

QString failureLogText(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const TransportException &e) {
        return e.message();
    } catch (const ResponseFormatException &e) {
        return e.message();
    } catch (const std::exception &e) {
        // Reached only by types not caught above, as handlers are tried in order; what() is read
        // as UTF-8.
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

bool isSessionRefusal(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.statusCode() == 401 || e.statusCode() == 403;
    } catch (...) {
    }
    return false;
}

} // namespace velkari
