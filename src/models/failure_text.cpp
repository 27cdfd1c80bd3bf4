#include "failure_text.h"

#include "models/api_exception.h"

namespace velkari {

namespace {
// Only an ApiException carries a text meant for the user; everything else
// gets the generic text on purpose, so transport details never reach the user.
// An empty text would show as nothing at all.
QString userText(std::exception_ptr failure, const QString &generic)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (!e.message().isEmpty())
            return e.message();
    } catch (...) {
    }
    return generic;
}
} // namespace

QString controllerErrorText(std::exception_ptr failure)
{
    return userText(failure, genericControllerErrorText());
}

QString screenFailureMessage(std::exception_ptr failure)
{
    return userText(failure, genericScreenErrorText());
}

QString failureLogText(std::exception_ptr failure)
{
    // Every failure type of the client keeps its text in what().
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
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

bool isServerUnreachable(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const TransportException &) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isAbortedByUser(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RequestAborted &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace velkari
