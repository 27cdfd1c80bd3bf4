/*
 * Prints each line, without added quotes, as one category's debug message.
 */
#include "debug_log.h"

Q_LOGGING_CATEGORY(velkariLog, "velkari")

namespace velkari {
void debugLog(const QString &line)
{
    qCDebug(velkariLog).noquote() << line;
}
} // namespace velkari
