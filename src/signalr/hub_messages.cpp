/*
 * Decodes the records of the JSON hub protocol into checked messages and builds the records that
 * go out. A received record is first offered to the plain reader; when that gives nothing, the
 * whole record is parsed as a JSON document, its type number is checked, and a reader for that
 * type fills in the message. These readers share one convention: they return false and put a
 * reason into `problem`, which must not be null. The outgoing side builds JSON objects and hands
 * them to encodeRecord(). No state is kept between calls.
 */
#include "signalr/hub_messages.h"

#include "signalr/hub_record_reader.h"
#include "signalr/record_codec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace velkari::signalr {

namespace {

std::optional<QJsonObject> parseObject(const QByteArray &record, QString *problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record, &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = QStringLiteral("Received a record that is not valid JSON (%1 at offset %2).")
                       .arg(error.errorString())
                       .arg(error.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *problem = QStringLiteral("Received a record that is not a JSON object.");
        return std::nullopt;
    }
    return document.object();
}

// A string field: absent is allowed unless required; any other kind is an error.
bool readString(const QJsonObject &object, QLatin1StringView key, bool required, std::optional<QString> *out,
                QString *problem)
{
    const QJsonValue value = object.value(key);
    // A null in a required field is not treated as absent; it falls through to the check below, so
    // {"type":3,"invocationId":null} is reported as "not a string". When an optional field is
    // absent, `out` is left as it was.
    if (value.isUndefined() || (value.isNull() && !required)) {
        if (!required)
            return true;
        *problem = QStringLiteral("Received a message without its '%1' field.").arg(key);
        return false;
    }
    if (!value.isString()) {
        *problem = QStringLiteral("Received a message whose '%1' field is not a string.").arg(key);
        return false;
    }
    *out = value.toString();
    return true;
}

// All the fields are checked before the first one is stored, so a refused invocation leaves the
// message as it was. The target is required, so `*target` holds a value once readString() has
// succeeded.
bool readInvocation(const QJsonObject &object, HubMessage *message, QString *problem)
{
    std::optional<QString> target;
    std::optional<QString> id;
    if (!readString(object, QLatin1StringView("target"), true, &target, problem)
        || !readString(object, QLatin1StringView("invocationId"), false, &id, problem))
        return false;
    if (target->isEmpty()) {
        *problem = QStringLiteral("Received an invocation with an empty target.");
        return false;
    }
    const QJsonValue arguments = object.value(QLatin1StringView("arguments"));
    if (!arguments.isUndefined() && !arguments.isArray()) {
        *problem = QStringLiteral("Received an invocation whose arguments are not a list.");
        return false;
    }
    message->target = *target;
    message->invocationId = id.value_or(QString());
    // A missing list arrives here as undefined, which toArray() turns into an empty list. A null
    // list was refused above.
    message->arguments = hubArgumentsOf(arguments.toArray());
    return true;
}

// An error that is present but empty still counts as an error, and a result next to it is dropped.
// Without a result field the value stays undefined, which differs from a null result.
bool readCompletion(const QJsonObject &object, HubMessage *message, QString *problem)
{
    std::optional<QString> id;
    if (!readString(object, QLatin1StringView("invocationId"), true, &id, problem)
        || !readString(object, QLatin1StringView("error"), false, &message->error, problem))
        return false;
    message->invocationId = *id;
    // The result counts only when there is no error.
    if (!message->error)
        message->result = object.value(QLatin1StringView("result"));
    return true;
}

bool readClose(const QJsonObject &object, HubMessage *message, QString *problem)
{
    if (!readString(object, QLatin1StringView("error"), false, &message->error, problem))
        return false;
    const QJsonValue allowReconnect = object.value(QLatin1StringView("allowReconnect"));
    if (!allowReconnect.isUndefined() && !allowReconnect.isNull() && !allowReconnect.isBool()) {
        *problem = QStringLiteral("Received a close message whose 'allowReconnect' field is not a boolean.");
        return false;
    }
    // Null and a missing field both end as false, so the server has to allow reconnecting
    // outright.
    message->allowReconnect = allowReconnect.toBool(false);
    return true;
}

bool readInvocationId(const QJsonObject &object, HubMessage *message, QString *problem)
{
    std::optional<QString> id;
    if (!readString(object, QLatin1StringView("invocationId"), true, &id, problem))
        return false;
    message->invocationId = *id;
    return true;
}

} // namespace

std::optional<HubMessage> parseHubMessage(const QByteArray &record, QString *problem)
{
    // Success here leaves `problem` untouched. Getting nothing is no verdict on the record, as the
    // plain reader gives no reason.
    if (std::optional<HubMessage> message = readPlainHubMessage(record))
        return message;
    return parseHubMessageByDocument(record, problem);
}

std::optional<HubMessage> parseHubMessageByDocument(const QByteArray &record, QString *problem)
{
    const std::optional<QJsonObject> object = parseObject(record, problem);
    if (!object)
        return std::nullopt;
    const QJsonValue typeValue = object->value(QLatin1StringView("type"));
    const double number = typeValue.toDouble(-1);
    // The value must be a whole number from 1 to 9, the ends of MessageType, so that the cast
    // below gives a named type. 6 and 6.0 pass; 0, 1.5 and 10 do not. A new type beyond 9 needs
    // the upper bound raised here.
    if (!typeValue.isDouble() || number < 1 || number > 9 || number != std::trunc(number)) {
        if (typeValue.isUndefined())
            *problem = QStringLiteral("Received a message without a type.");
        else if (typeValue.isDouble())
            *problem = QStringLiteral("Received a message of unknown type %1.").arg(number);
        else
            *problem = QStringLiteral("Received a message whose type is not a number.");
        return std::nullopt;
    }
    HubMessage message;
    message.type = static_cast<MessageType>(static_cast<int>(number));
    bool ok = true;
    switch (message.type) {
    case MessageType::Invocation:
        ok = readInvocation(*object, &message, problem);
        break;
    case MessageType::Completion:
        ok = readCompletion(*object, &message, problem);
        break;
    case MessageType::Close:
        ok = readClose(*object, &message, problem);
        break;
    case MessageType::StreamItem:
    case MessageType::CancelInvocation:
        ok = readInvocationId(*object, &message, problem);
        break;
    // These pass on their type alone: their other fields are neither checked nor stored.
    case MessageType::StreamInvocation:
    case MessageType::Ping:
    case MessageType::Ack:
    case MessageType::Sequence:
        break;
    }
    if (!ok)
        return std::nullopt;
    return message;
}

std::optional<QString> parseHandshakeResponse(const QByteArray &record, QString *problem)
{
    const std::optional<QJsonObject> object = parseObject(record, problem);
    if (!object)
        return std::nullopt;
    // Without this check {"type":6} would pass as an accepted handshake, since it has no error
    // field.
    if (object->contains(QLatin1StringView("type"))) {
        *problem = QStringLiteral("Expected a handshake answer but received a hub message.");
        return std::nullopt;
    }
    std::optional<QString> error;
    if (!readString(*object, QLatin1StringView("error"), false, &error, problem))
        return std::nullopt;
    return error.value_or(QString());
}

QByteArray handshakeRequestRecord()
{
    return encodeRecord(
        QJsonObject{{QStringLiteral("protocol"), QStringLiteral("json")}, {QStringLiteral("version"), 1}});
}

QByteArray invocationRecord(const QString &invocationId, const QString &target, const QJsonArray &arguments)
{
    QJsonObject object{{QStringLiteral("type"), static_cast<int>(MessageType::Invocation)},
                       {QStringLiteral("target"), target},
                       {QStringLiteral("arguments"), arguments}};
    if (!invocationId.isEmpty())
        object.insert(QStringLiteral("invocationId"), invocationId);
    return encodeRecord(object);
}

QByteArray completionErrorRecord(const QString &invocationId, const QString &error)
{
    return encodeRecord(QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Completion)},
                                    {QStringLiteral("invocationId"), invocationId},
                                    {QStringLiteral("error"), error}});
}

QByteArray pingRecord()
{
    return encodeRecord(QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Ping)}});
}

// The record holds the type 7 and nothing else, so neither an error nor allowReconnect is sent.
QByteArray closeRecord()
{
    return encodeRecord(QJsonObject{{QStringLiteral("type"), static_cast<int>(MessageType::Close)}});
}

} // namespace velkari::signalr
