/*
 * Receives HTTP requests from the Qt server, copies them into a Request and picks who answers: the
 * hub for negotiation, the router for paths under the API prefix, or a 404 for other paths. A
 * WebSocket upgrade on the hub path is left unanswered here, so the finished socket comes back
 * through the signal connected in the constructor and goes to the hub. Ordinary replies leave
 * through one send function, which adds the common headers.
 */
#include "http_front.h"

#include "crypto.h"
#include "dev_server.h"
#include "hub.h"
#include "messages.h"
#include "server_core.h"

#include <QDateTime>
#include <QLocale>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QWebSocket>

namespace velkari::devserver {

namespace {

const QByteArray kCookieName = "velkari_client";
const QString kApiPrefix = QStringLiteral("/api/mobile/");

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

// An unusable value does not end the search, so a later cookie of the same name can still match.
// An empty result makes handleRequest issue a fresh id.
QString clientCookie(const QByteArray &cookieHeader)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{20,64}$"));
    for (const QByteArray &piece : cookieHeader.split(';')) {
        const qsizetype eq = piece.indexOf('=');
        if (eq > 0 && piece.left(eq).trimmed() == kCookieName) {
            const QString value = QString::fromLatin1(piece.mid(eq + 1).trimmed());
            if (valid.match(value).hasMatch())
                return value;
        }
    }
    return {};
}

// Accepts a host name or a bracketed IPv6 address with an optional port: "localhost:8080" and
// "[::1]:80" pass unchanged, while "a/b" gives an empty string.
QString plainAuthority(const QByteArray &host)
{
    static const QRegularExpression authority(
        QStringLiteral("^[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]{2,45}\\](:[0-9]{1,5})?$"));
    const QString h = QString::fromLatin1(host.trimmed());
    return authority.match(h).hasMatch() ? h : QString();
}

} // namespace

void HttpFront::send(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply)
{
    QHttpServerResponse response(reply.contentType, reply.body,
                                 static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &h : reply.headers)
        response.addHeader(h.first, h.second);
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.write(makeResponder(request, socket));
}

HttpFront::HttpFront(ServerCore &core)
    : m_core(core)
{
    // One signal may stand for several queued sockets, so the loop empties the queue; ownership of
    // each socket moves to the hub.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            m_core.hub->accept(nextPendingWebSocketConnection());
    });
}

bool HttpFront::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    const QUrl url = httpRequest.url();
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    const QString hubPath = QString::fromLatin1(kHubPath);

    Request request;
    request.method = methodName(httpRequest.method());
    request.query = httpRequest.query();
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();
    // header() searches request.headers, so this must come after the headers are copied.
    request.host = plainAuthority(request.header("host"));

    const bool upgrade = request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    if (upgrade) {
        // Returning true hands the socket to the WebSocket side (we write nothing);
        // the hub closes a socket whose connection token it does not know. Elsewhere
        // false lets missingHandler answer 404 and drop the connection.
        return encodedPath == hubPath;
    }
    if (encodedPath == hubPath) {
        send(httpRequest, socket, Reply::error(400, msg::kNoRoute));
        return true;
    }
    if (encodedPath == hubPath + QStringLiteral("/negotiate")) {
        send(httpRequest, socket, m_core.hub->negotiate(request));
        return true;
    }
    // The prefix is tested on the still-encoded path, before percent escapes are decoded.
    if (!encodedPath.startsWith(kApiPrefix)) {
        send(httpRequest, socket, Reply::error(404, msg::kNoRoute));
        return true;
    }

    QStringList segments;
    // "/api/mobile/a/b%20c" splits into "a" and "b%20c", and the router gets "a/b c".
    for (const QString &s : encodedPath.mid(kApiPrefix.size()).split(QLatin1Char('/')))
        segments.append(QUrl::fromPercentEncoding(s.toLatin1()));
    request.path = segments.join(QLatin1Char('/'));

    QByteArray setCookie;
    request.clientId = clientCookie(request.header("cookie"));
    if (request.clientId.isEmpty()) {
        request.clientId = crypto::randomToken(24);
        // The C locale keeps day and month names English, as the cookie date format requires,
        // whatever the machine's locale.
        const QString expires = QLocale::c().toString(QDateTime::currentDateTimeUtc().addDays(365),
                                                      QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        setCookie = kCookieName + '=' + request.clientId.toLatin1() + "; Expires=" + expires.toLatin1()
            + "; Path=/; HttpOnly; SameSite=Lax";
    }

    Reply reply;
    // The body may exceed the configured limit by 512 KiB: a limit of 10 allows 11,010,048 bytes.
    // The cast comes first because 2048 * 1024 * 1024 would overflow a 32-bit int.
    const qint64 cap = qint64(m_core.options.maxUploadMb) * 1024 * 1024 + 512 * 1024;
    if (request.body.size() > cap)
        reply = Reply::error(413, msg::kTooLarge.arg(m_core.options.maxUploadMb));
    else
        reply = m_core.router.dispatch(request);
    // Added after the reply is chosen, so a new client gets its cookie with error replies too,
    // including the 413.
    if (!setCookie.isEmpty())
        reply.headers.append({"Set-Cookie", setCookie});
    send(httpRequest, socket, reply);
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    send(request, socket, Reply::error(404, msg::kNoRoute));
}

} // namespace velkari::devserver
