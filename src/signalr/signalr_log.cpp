/*
 * Defines the logging category that filter rules address as "velkari.signalr".
 */
#include "signalr/signalr_log.h"

namespace velkari::signalr {
Q_LOGGING_CATEGORY(lcSignalr, "velkari.signalr")
}
