#pragma once
// Parses the JSON of one hub record as QJsonDocument::fromJson does: the same
// document for every text it accepts, the same error for every other.
//
// QJsonDocument builds a string that holds escapes one character at a time,
// and call signals carry their SDP and ICE payloads as JSON texts inside such
// strings, so they dominate the cost of a record. The escaped strings that
// are elements of the record's "arguments" are therefore decoded here, and
// QJsonDocument reads the rest of the record with empty strings in their place.
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velkari::signalr {

QJsonDocument parseRecordJson(QByteArrayView record, QJsonParseError *error);

} // namespace velkari::signalr
