#pragma once
// The messages of the JSON hub protocol: decoding one received record into a
// fully checked message, and encoding the records this client sends.
#include "signalr/hub_argument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace velkari::signalr {

enum class MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
    Ack = 8,
    Sequence = 9,
};

struct HubMessage {
    MessageType type = MessageType::Ping;
    // Invocation (empty when no answer is expected), StreamItem, Completion, CancelInvocation.
    QString invocationId;
    // Invocation: the method name and its arguments.
    QString target;
    HubArguments arguments;
    // Completion: the result (undefined when absent) or the error.
    QJsonValue result = QJsonValue(QJsonValue::Undefined);
    // Completion and Close: the error text, when present.
    std::optional<QString> error;
    // Close: the server allows the client to reconnect.
    bool allowReconnect = false;

    friend bool operator==(const HubMessage &, const HubMessage &) = default;
};

// Decodes one record (without its separator). Gives nothing and a reason in
// `problem` when the record is not valid JSON, not an object, has no known
// type, or a field of the wrong kind.
std::optional<HubMessage> parseHubMessage(const QByteArray &record, QString *problem);

// The same through a QJsonDocument of the whole record, for every record;
// parseHubMessage reads the common ones directly and gives what this gives.
std::optional<HubMessage> parseHubMessageByDocument(const QByteArray &record, QString *problem);

// Decodes the server's handshake answer. Gives the server's error text (empty
// when the handshake was accepted), or nothing and a reason in `problem` when
// the record is not a handshake answer.
std::optional<QString> parseHandshakeResponse(const QByteArray &record, QString *problem);

QByteArray handshakeRequestRecord();
// An invocation; without an id the server sends no completion.
QByteArray invocationRecord(const QString &invocationId, const QString &target, const QJsonArray &arguments);
QByteArray completionErrorRecord(const QString &invocationId, const QString &error);
QByteArray pingRecord();
QByteArray closeRecord();

} // namespace velkari::signalr
