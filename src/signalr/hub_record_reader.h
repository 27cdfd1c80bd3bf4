#pragma once
// Reads the records a hub sends in bulk (invocations, completions, pings)
// straight from their bytes into a message, without building a JSON document
// for the whole record first.
//
// It reads only what it can be sure of: a record with a field it does not
// know, a duplicate field, a number that is not a small whole number, an
// escape or character the JSON standard does not allow, or any fault gives
// nothing, and the general decoder (QJsonDocument) reads the record instead.
// What it gives is what the general decoder gives for the same bytes.
#include "signalr/hub_messages.h"

#include <QByteArrayView>
#include <optional>

namespace velkari::signalr {

std::optional<HubMessage> readPlainHubMessage(QByteArrayView record);

} // namespace velkari::signalr
