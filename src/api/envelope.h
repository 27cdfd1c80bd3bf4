#pragma once
// The server's answer envelope: "success", "message", "data".
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include "models/api_result.h"

namespace velkari {

inline QString okText()
{
    return QStringLiteral("Tamam");
}
inline QString failedText()
{
    return QStringLiteral("Islem tamamlanamadi.");
}
// "Sunucu N hatasi dondu." (plain ASCII, as the server's own texts).
QString statusMessage(int status);

// Parses any JSON text, scalars included. Throws ResponseFormatException.
QJsonValue parseJsonText(const QString &text);

// The envelope of a non-empty body: ApiResult on success, else ApiException
// (an unreadable error body gives the status message).
ApiResult<QJsonValue> decodeEnvelope(const QString &text, int status);

// The body as text in the character set the response declares (UTF-8 when none).
QString decodeBody(const QByteArray &body, const QByteArray &contentType);
// The character set a content type declares, as written ("" when none).
QByteArray declaredCharset(const QByteArray &contentType);

// A whole answer: the body's envelope, or a plain success for an empty body.
ApiResult<QJsonValue> decodeAnswer(const QByteArray &body, const QByteArray &contentType, int status);

} // namespace velkari
