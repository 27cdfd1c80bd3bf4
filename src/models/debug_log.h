#pragma once
// The client's only log: one English line per event, no levels.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(velkariLog)

namespace velkari {
void debugLog(const QString &line);
}
