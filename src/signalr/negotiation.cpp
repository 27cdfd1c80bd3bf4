/*
 * Turns a hub URL into the URLs of a connection attempt and checks the server's answer in between.
 * The result of negotiateUrl is posted to, parseNegotiateAnswer reads the reply, and its
 * connection token goes into webSocketUrl. A redirect answer carries a new URL and access token
 * instead of a connection, so it has to be negotiated again. The functions share no state, and
 * parsing reports each refusal as a HubError.
 */
#include "signalr/negotiation.h"

#include "signalr/hub_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrlQuery>

namespace velkari::signalr {

namespace {

// Absent and null both give an empty string, so callers test isEmpty(); a value of another type
// throws instead of passing as missing.
QString stringField(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        throw HubError(QStringLiteral("The negotiation answer's '%1' field is not a string.").arg(key));
    return value.toString();
}

// An absent transport list means the server did not say: the WebSocket is tried.
bool offersTextWebSocket(const QJsonObject &object)
{
    const QJsonValue transports = object.value(QLatin1StringView("availableTransports"));
    if (!transports.isArray())
        return true;
    for (const QJsonValue &entry : transports.toArray()) {
        // An entry that is not an object becomes an empty one here and is skipped by the name
        // test.
        const QJsonObject transport = entry.toObject();
        if (transport.value(QLatin1StringView("transport")).toString() != QLatin1StringView("WebSockets"))
            continue;
        const QJsonValue formats = transport.value(QLatin1StringView("transferFormats"));
        // A WebSockets entry without a format list is accepted, while one that lists only "Binary"
        // is not, because the records are sent as text.
        if (!formats.isArray() || formats.toArray().contains(QStringLiteral("Text")))
            return true;
    }
    return false;
}

} // namespace

QUrl negotiateUrl(const QUrl &hubUrl)
{
    QUrl url = hubUrl;
    QString path = url.path();
    // Both "/hub" and "/hub/" become "/hub/negotiate".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("negotiate"));
    QUrlQuery query(url);
    // addQueryItem appends without replacing, so a version already in the hub's query would
    // otherwise be sent twice.
    query.removeAllQueryItems(QStringLiteral("negotiateVersion"));
    query.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

NegotiateAnswer parseNegotiateAnswer(const QByteArray &body, const QUrl &hubUrl)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw HubError(QStringLiteral("The negotiation answer is not a JSON object."));
    const QJsonObject object = document.object();

    // The error is looked at first, so a refusal is reported with the server's reason and not as a
    // missing token. A value that is not a string, such as 5, still counts as a refusal.
    const QJsonValue error = object.value(QLatin1StringView("error"));
    if (!error.isUndefined() && !error.isNull()) {
        const QString text = error.isString() ? error.toString() : QString();
        throw HubError(QStringLiteral("The server refused the negotiation: %1")
                           .arg(text.isEmpty() ? QStringLiteral("no reason given") : text));
    }

    NegotiateAnswer answer;
    // A redirect returns before the version, token and transport checks, which concern only an
    // answer that names a connection.
    const QString redirect = stringField(object, QLatin1StringView("url"));
    if (!redirect.isEmpty()) {
        const QUrl target = hubUrl.resolved(QUrl(redirect));
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || target.host().isEmpty()
            || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
            throw HubError(QStringLiteral("The negotiation redirected to an unusable URL."));
        answer.redirectUrl = target;
        answer.redirectAccessToken = stringField(object, QLatin1StringView("accessToken"));
        return answer;
    }

    const QJsonValue version = object.value(QLatin1StringView("negotiateVersion"));
    // A missing or fractional version counts as 0, and then the connection id also serves as the
    // token.
    answer.version = version.isDouble() ? version.toInt() : 0;
    answer.connectionId = stringField(object, QLatin1StringView("connectionId"));
    answer.connectionToken
        = answer.version >= 1 ? stringField(object, QLatin1StringView("connectionToken")) : answer.connectionId;
    if (answer.version >= 1 && answer.connectionToken.isEmpty())
        throw HubError(QStringLiteral("The negotiation answer has no connection token."));
    if (!offersTextWebSocket(object))
        throw HubError(QStringLiteral("The server does not offer the WebSocket transport with text frames."));
    return answer;
}

QUrl webSocketUrl(const QUrl &hubUrl, const QString &connectionToken, const QString &accessToken)
{
    QUrl url = hubUrl;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1StringView("http"))
        url.setScheme(QStringLiteral("ws"));
    QUrlQuery query(url);
    // The values are encoded beforehand because QUrlQuery leaves a plus sign alone, which many
    // servers read as a space: "a+b=" is sent as "a%2Bb%3D".
    if (!connectionToken.isEmpty())
        query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(connectionToken)));
    if (!accessToken.isEmpty())
        query.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(accessToken)));
    url.setQuery(query);
    return url;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    auto defaultPort = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss")) ? 443 : 80;
    };
    // An explicit default port equals a missing one, so https with port 443 matches https without
    // a port. The schemes must still match: https and wss differ.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QString loggableUrl(const QUrl &url)
{
    // The query has to go because webSocketUrl puts the access token there.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace velkari::signalr
