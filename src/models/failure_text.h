#pragma once
// How a failure becomes text, everywhere in the client: the text the user
// reads (an ApiException's own message, else the generic text of the place
// that shows it), the failure's own text for one debug-log line, and the two
// kinds of failure that callers treat apart.
#include <QString>
#include <exception>

namespace velkari {

// For the controller's `error`: else "Bir sorun oluştu. Lütfen tekrar dene.".
QString controllerErrorText(std::exception_ptr failure);
// For a screen's snack or field: else "İşlem tamamlanamadı. Lütfen tekrar dene.".
QString screenFailureMessage(std::exception_ptr failure);

// The failure's own text (English for everything but an ApiException), "unknown error" without one.
QString failureLogText(std::exception_ptr failure);

// An ApiException with status 401 or 403: the server no longer accepts the session.
bool isSessionRefusal(std::exception_ptr failure);
// The user aborted the action (a cancelled upload): not a failure to report.
bool isAbortedByUser(std::exception_ptr failure);
// The server could not be reached (no answer at all): the connection bar says so already.
bool isServerUnreachable(std::exception_ptr failure);

} // namespace velkari
