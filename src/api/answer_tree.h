#pragma once
// Large answers read straight from their bytes: a plain UTF-8 success becomes a
// tree that the records read without a QJsonDocument in between; every other
// answer (another character set, an error, unusual JSON) takes the general path,
// so what comes out, and every failure, is what decodeAnswer gives.
#include <QByteArray>
#include <QJsonValue>
#include <optional>

#include "envelope.h"
#include "models/json_tree.h"

namespace velkari {

// The tree of a success's body, or nullopt for the general path.
std::optional<JsonTree> answerTree(const QByteArray &body, const QByteArray &contentType, int status);
// The envelope's "data" (null when absent), or nullopt when the envelope
// reports a failure.
std::optional<JsonNode> successData(const JsonTree &tree);

template <typename Record> Record decodeRecordAnswer(const QByteArray &body, const QByteArray &contentType, int status)
{
    if (const std::optional<JsonTree> tree = answerTree(body, contentType, status))
        if (const std::optional<JsonNode> data = successData(*tree))
            return Record::fromJson(*data);
    return Record::fromJson(decodeAnswer(body, contentType, status).data.value_or(QJsonValue()));
}

} // namespace velkari
