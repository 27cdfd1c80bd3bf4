#pragma once
// Work started without anyone waiting for it ("start without waiting").
#include <QCoroTask>

namespace velkari {

// Runs the (already started) task to its end. A failure that escapes it is
// written as one debug-log line "Uncaught zone error: <text>"; it never
// reaches the event loop.
void startDetached(QCoro::Task<void> task);

} // namespace velkari
