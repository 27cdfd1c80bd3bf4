/*
 * Builds the addresses, query strings and JSON bodies of API requests and decides where a redirect
 * may lead. Paths are first made up with userCodeSegment() where they hold a user code, then
 * resolveApiUrl() makes them absolute and merges in the query through formEncode(). After an
 * answer, isRedirect() and redirectTarget() settle the next hop, and sameOrigin() compares two
 * addresses. The functions keep no state and send nothing; refusals are thrown as exceptions.
 */
#include "api_request.h"

#include "models/api_exception.h"
#include "models/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace velkari {

bool ApiRequest::hasHeader(const QByteArray &name) const
{
    // HTTP header names ignore case, so "content-type" finds "Content-Type".
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray formEncode(const QString &text)
{
    // Spaces are exempted so that the next step can turn them into "+". A real "+" is already
    // "%2B" by then, so the two stay distinct: "a b+c" becomes "a+b%2Bc".
    QByteArray out = QUrl::toPercentEncoding(text, QByteArray(" *"));
    out.replace(' ', '+');
    return out;
}

namespace {
QString queryText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}
} // namespace

QUrl resolveApiUrl(const QUrl &baseUri, const QString &path, const Query &query)
{
    QUrl url;
    // Only the prefix is tested, so a relative API path must not begin with "http".
    if (path.startsWith(QLatin1String("http"))) {
        url = QUrl(path);
    } else {
        QString relative = path;
        if (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        url = baseUri.resolved(QUrl(apiPathPrefix + relative));
    }
    // With nothing to merge, the URL's own query stays exactly as written instead of being decoded
    // and encoded again.
    if (query.isEmpty())
        return url;

    // Start from the URL's own parameters; a set name keeps its place.
    QList<QPair<QString, QString>> items;
    const QString existing = url.query(QUrl::FullyEncoded);
    if (!existing.isEmpty()) {
        for (const QString &piece : existing.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = piece.indexOf(QLatin1Char('='));
            // "+" has to become a space before the percent-decoding; the other way round, a
            // decoded "%2B" would also end up as a space.
            auto decode = [](QString s) {
                return QUrl::fromPercentEncoding(s.replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
            };
            // A piece without "=" becomes a name with an empty value, so "flag" is written back as
            // "flag=".
            items.append(
                {decode(piece.left(eq < 0 ? piece.size() : eq)), eq < 0 ? QString() : decode(piece.mid(eq + 1))});
        }
    }
    for (const auto &[name, value] : query) {
        if (!value.isValid() || value.isNull())
            continue;
        const QString text = queryText(value);
        bool replaced = false;
        // Merging a=9 into "a=1&b=2" gives "a=9&b=2". Entries added by this loop are searched too,
        // so a name repeated in the query keeps its last value and cannot carry a list.
        for (auto &item : items) {
            if (item.first == name) {
                item.second = text;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            items.append({name, text});
    }
    QByteArray encoded;
    for (const auto &[name, value] : items) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += formEncode(name) + '=' + formEncode(value);
    }
    // The text is already percent-encoded, and StrictMode takes it as such.
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

QString userCodeSegment(const QString &code)
{
    // Encoding leaves dots alone, and URL resolution would then collapse "chats/direct/.." to
    // "chats/".
    if (code.isEmpty() || code == QLatin1String(".") || code == QLatin1String(".."))
        throw ApiException(QStringLiteral("Geçersiz kullanıcı kodu."));
    return QString::fromLatin1(QUrl::toPercentEncoding(code));
}

QByteArray orderedJson(const JsonMembers &members)
{
    // QJsonObject sorts its keys, so the members are written one by one.
    auto encode = [](const QJsonValue &v) {
        // A QJsonDocument holds only an array or object, so the value is wrapped in a one-element
        // array and the brackets are cut off: ["hi"] yields "hi" with its quotes and escapes.
        QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2);
    };
    QByteArray out = "{";
    for (const auto &[name, value] : members) {
        // A size above 1 means a member already follows the brace; no members at all gives "{}".
        if (out.size() > 1)
            out += ',';
        out += encode(QJsonValue(name)) + ':' + encode(value);
    }
    out += '}';
    return out;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QUrl redirectTarget(const QByteArray &method, const QUrl &from, const QByteArray &location, int hop)
{
    // A redirected POST would have to be sent again without its body, or
    // with it to another address: neither is what the caller asked for.
    if (method != "GET")
        throw TransportException(QStringLiteral("The server redirected a %1 request").arg(QString::fromLatin1(method)),
                                 QNetworkReply::ProtocolFailure);
    if (location.isEmpty())
        throw TransportException(QStringLiteral("The server redirected without a Location"),
                                 QNetworkReply::ProtocolFailure);
    // Hops 0 to 4 pass and hop 5 throws, so five redirects are followed.
    if (hop >= maxRedirects)
        throw TransportException(QStringLiteral("More than %1 redirects in a row").arg(maxRedirects),
                                 QNetworkReply::TooManyRedirectsError);
    // Location may be relative, so it is resolved against the address that sent it.
    const QUrl next = from.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme().toLower();
    // Only the web: the HTTP client would read a file: address from the disk.
    if (!next.isValid() || next.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw TransportException(QStringLiteral("The server redirected to an unusable address"),
                                 QNetworkReply::ProtocolFailure);
    // Going from http to https, or to another host, is still allowed.
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme != QLatin1String("https"))
        throw TransportException(QStringLiteral("The server redirected from https to http"),
                                 QNetworkReply::InsecureRedirectError);
    return next;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.isRelative() || b.isRelative())
        return false;
    auto defaultPort = [](const QUrl &u) {
        const QString scheme = u.scheme().toLower();
        return scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty()
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace velkari
