#pragma once
// How the controller turns a failure into text: the user's text for `error`,
// the plain text for one debug-log line, and whether the server refused the session.
#include <QString>
#include <exception>

namespace velkari {

// An ApiException's message, else the generic "Bir sorun oluştu…" text.
QString controllerErrorText(std::exception_ptr failure);

// The failure's own text for the debug log.
QString failureLogText(std::exception_ptr failure);

// An ApiException with status 401 or 403: the server no longer accepts the session.
bool isSessionRefusal(std::exception_ptr failure);

} // namespace velkari
