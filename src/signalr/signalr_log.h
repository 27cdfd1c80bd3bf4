/*
 * Declares the logging category that the SignalR sources can share.
 */
#pragma once
#include <QLoggingCategory>

namespace velkari::signalr {
Q_DECLARE_LOGGING_CATEGORY(lcSignalr)
}
