#pragma once
// Positional readers of a hub event's argument list. They never fail: a
// missing or null argument gives none, 0 or an empty text.
#include "signalr/hub_argument.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace velkari::realtime {

using signalr::HubArguments;

// The argument at `index`, or none when the list is shorter. A JSON null is
// an argument like any other here.
std::optional<QJsonValue> argAt(const HubArguments &arguments, qsizetype index);

// The argument's text form (numbers and other JSON values as text); none when
// it is missing or null. Empty text stays empty text.
std::optional<QString> stringArg(const HubArguments &arguments, qsizetype index);

// The argument read with intOf: 0 when missing, null or not a whole number.
qint64 intArg(const HubArguments &arguments, qsizetype index);

} // namespace velkari::realtime
