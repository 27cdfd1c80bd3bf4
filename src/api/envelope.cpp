/*
 * Turns a response body into an ApiResult or an exception. decodeAnswer() picks the character set,
 * trims the text and answers an empty one itself; the rest goes to decodeEnvelope(), which weighs
 * the HTTP status against the envelope's own fields.
 */
#include "envelope.h"

#include "models/api_exception.h"
#include "models/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace velkari {

using namespace Qt::StringLiterals;

QString statusMessage(int status)
{
    return u"Sunucu "_s + QString::number(status) + u" hatasi dondu."_s;
}

QJsonValue parseJsonText(const QString &text)
{
    // Qt parses only objects and lists at the top; wrapping accepts any value.
    QJsonParseError error;
    // "true" is parsed as "[true]" and taken out again. The size check turns away what only the
    // wrapping made valid: an empty text (no element) or "1,2" (two).
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw ResponseFormatException(u"Sunucu yaniti okunamadi: "_s + error.errorString());
    return doc.array().at(0);
}

ApiResult<QJsonValue> decodeEnvelope(const QString &text, int status)
{
    QJsonValue parsed;
    try {
        parsed = parseJsonText(text);
    } catch (const ResponseFormatException &) {
        // An HTML page with status 502 becomes an ApiException carrying 502; the same page with
        // 200 stays a format error.
        if (status >= 400)
            throw ApiException(statusMessage(status), status);
        throw;
    }
    const QJsonObject map = asMap(parsed);
    const bool success = boolOf(pick(map, "success"_L1), status < 400);
    const QString message = stringOf(pick(map, "message"_L1)).value_or(success ? okText() : failedText());
    // Either sign of failure is enough: status 200 with a false "success" throws, and so does 500
    // with a true one.
    if (status >= 400 || !success)
        throw ApiException(message, status);
    return ApiResult<QJsonValue>{message, pick(map, "data"_L1)};
}

QByteArray declaredCharset(const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        // Only the name is matched without regard to case. When the parameter is repeated, the
        // last one wins.
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    return charset;
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = declaredCharset(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A character set name Qt doesn't know falls through to UTF-8 instead of failing.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

ApiResult<QJsonValue> decodeAnswer(const QByteArray &body, const QByteArray &contentType, int status)
{
    const QString text = decodeBody(body, contentType).trimmed();
    if (text.isEmpty())
        return ApiResult<QJsonValue>{okText(), std::nullopt};
    return decodeEnvelope(text, status);
}

} // namespace velkari
