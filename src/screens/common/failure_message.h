#pragma once
#include <QString>
#include <exception>

namespace velkari {

// Shown for any failure that carries no text meant for the user.
QString genericScreenFailure();

// The text a screen shows for a failed action.
QString screenFailureMessage(std::exception_ptr error);

// The user aborted the action (a cancelled upload): not a failure to report.
bool isAbortedByUser(std::exception_ptr error);

// The error's own text, for one debug-log line.
QString errorText(std::exception_ptr error);

} // namespace velkari
