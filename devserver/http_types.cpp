/*
 * Implements header lookup, JSON body parsing and the common reply envelope for route handlers.
 * Bad JSON input leaves these helpers as an HttpError with status 400, so a handler can read
 * fields in sequence without testing each for failure.
 */
#include "http_types.h"

#include "messages.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace velkari::devserver {

// Returns the first match; a missing header and an empty one look the same to callers.
QByteArray Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QJsonObject Request::jsonBody() const
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError err;
    const auto doc = QJsonDocument::fromJson(body, &err);
    // Valid JSON that is not an object, such as [1], is refused too.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw HttpError{400, msg::kBadJson};
    return doc.object();
}

Reply Reply::envelope(int status, bool success, const QString &message, const QJsonValue &data)
{
    QJsonObject o;
    o.insert(QStringLiteral("success"), success);
    o.insert(QStringLiteral("message"), message);
    o.insert(QStringLiteral("data"), data);
    Reply r;
    r.status = status;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

QString jsonText(const QJsonObject &body, const QString &key, const QString &fallback)
{
    const auto v = body.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw HttpError{400, msg::kBadField.arg(key)};
    return v.toString();
}

// An empty optional keeps an absent field distinct from 0.
std::optional<qint64> jsonInt(const QJsonObject &body, const QString &key)
{
    const auto v = body.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // 5 and 5.0 pass, 5.5 does not; below 9.0e15 a double holds every whole number exactly, so
        // the cast loses nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<qint64>(d);
    } else if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    throw HttpError{400, msg::kBadField.arg(key)};
}

} // namespace velkari::devserver
