/*
 * Gives tests a blocking HTTP client for the development server, and a fixture that starts such a
 * server and signs users in. The request helpers all end in send(), which waits for the reply in a
 * local event loop and returns it as a plain Response. The client carries its session between
 * calls: login stores the tokens, and send() adds the access token and the last cookie to each
 * request. Calls on one client therefore depend on their order.
 */
#include "rest_client.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace velkari::devserver::test {

// Header names are compared without regard to case, and the first match wins. An absent header and
// an empty one both give an empty array.
QByteArray Response::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

RestClient::RestClient(QUrl base)
    : m_base(std::move(base))
    , m_nam(std::make_unique<QNetworkAccessManager>())
{
    // Without a jar Qt keeps no cookies of its own; the cookie field is the only place they live.
    m_nam->setCookieJar(nullptr);
}

QUrl RestClient::api(const QString &path) const
{
    // Resolved as a relative URL, so with a base ending in a slash "me" becomes /api/mobile/me. A
    // query may be part of the path.
    return m_base.resolved(QUrl(QStringLiteral("api/mobile/") + path));
}

Response RestClient::send(const QByteArray &method, const QUrl &url, const QByteArray &contentType,
                          const QByteArray &body, QHttpMultiPart *multipart)
{
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("X-Velkari-Platform", "windows");
    if (method != "GET")
        request.setRawHeader("X-Velkari-Mobile", "1");
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toLatin1());
    if (!cookie.isEmpty())
        request.setRawHeader("cookie", cookie);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // Left empty for multipart bodies, where Qt writes the header itself because it has to name
    // the boundary.
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = multipart ? m_nam->sendCustomRequest(request, method, multipart)
                                     : m_nam->sendCustomRequest(request, method, body);
    // The multipart must live as long as the reply reads from it; as its child it is deleted along
    // with it.
    if (multipart)
        multipart->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bound to the loop, so the timer is dropped when the loop goes out of scope after a quick
    // answer.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Response r;
    // No exception on a timeout: if no answer came, the caller sees status 0.
    if (!reply->isFinished()) {
        reply->abort();
        qWarning() << "request timed out:" << method << url;
    }
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.headers = reply->rawHeaderPairs();
    // A body that is not a JSON object gives an empty one; the raw bytes stay in body.
    r.json = QJsonDocument::fromJson(r.body).object();
    const QByteArray setCookie = reply->rawHeader("set-cookie");
    // Keeps the part before the first semicolon: "sid=abc; Path=/" becomes "sid=abc". It replaces
    // the previous cookie.
    if (!setCookie.isEmpty())
        cookie = setCookie.split(';').first();
    reply->deleteLater();
    return r;
}

Response RestClient::get(const QString &path)
{
    return send("GET", api(path), {}, {});
}

Response RestClient::del(const QString &path)
{
    return send("DELETE", api(path), {}, {});
}

Response RestClient::post(const QString &path, const QJsonObject &body)
{
    return send("POST", api(path), "application/json; charset=utf-8",
                QJsonDocument(body).toJson(QJsonDocument::Compact));
}

Response RestClient::patch(const QString &path, const QJsonObject &body)
{
    return send("PATCH", api(path), "application/json; charset=utf-8",
                QJsonDocument(body).toJson(QJsonDocument::Compact));
}

Response RestClient::postForm(const QString &path, const QList<Part> &parts)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &p : parts) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=\"" + p.name.toUtf8() + "\"";
        // Only a part with a file name is sent as a file: name "file" with "a.png" gives
        // form-data; name="file"; filename="a.png".
        if (!p.fileName.isEmpty()) {
            disposition += "; filename=\"" + p.fileName.toUtf8() + "\"";
            part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        }
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        part.setBody(p.value);
        multipart->append(part);
    }
    return send("POST", api(path), {}, {}, multipart);
}

// Sends the body untouched, so a test can post malformed JSON or an unusual content type.
Response RestClient::raw(const QByteArray &method, const QString &path, const QByteArray &contentType,
                         const QByteArray &body)
{
    return send(method, api(path), contentType, body);
}

Response RestClient::download(const QString &urlOrPath)
{
    return send("GET", urlOrPath.startsWith(QLatin1String("http")) ? QUrl(urlOrPath) : api(urlOrPath), {}, {});
}

QJsonObject RestClient::challenge(const QString &purpose)
{
    return get(QStringLiteral("security-code/") + purpose).object();
}

Response RestClient::login(const QString &email, const QString &password)
{
    // Fetched first, as login needs the code, and any cookie set by that answer goes along with
    // the login request.
    const QString code = challenge(QStringLiteral("login")).value(QStringLiteral("code")).toString();
    Response r = post(QStringLiteral("auth/login"),
                      {{QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("securityCode"), code},
                       {QStringLiteral("devicePlatform"), QStringLiteral("windows")},
                       {QStringLiteral("deviceName"), QStringLiteral("Velkari Windows")},
                       {QStringLiteral("notificationsEnabled"), true}});
    // A failed login leaves the earlier tokens and user in place.
    if (r.status == 200) {
        token = r.object().value(QStringLiteral("accessToken")).toString();
        refreshToken = r.object().value(QStringLiteral("refreshToken")).toString();
        user = r.object().value(QStringLiteral("user")).toObject();
    }
    return r;
}

ServerFixture::ServerFixture(const QString &dataDir, DevServer::Options options)
{
    options.dataDir = dataDir;
    options.host = QHostAddress::LocalHost;
    // Port 0 lets the system pick a free one, so fixtures do not collide; clients get the real one
    // from baseUrl().
    options.port = 0;
    server = std::make_unique<DevServer>(options);
    QString error;
    if (!server->start(&error))
        qFatal("development server did not start: %s", qPrintable(error));
}

ServerFixture::SignedIn ServerFixture::signUp(const QString &name, const QString &role)
{
    // Counts across all fixtures, so signing up "Ayse" twice gives ayse.1 and then ayse.2, never
    // the same email.
    static int counter = 0;
    const QString email = QStringLiteral("%1.%2@example.test").arg(name.toLower()).arg(++counter);
    SignedIn s;
    s.user = server->createUser(email, QStringLiteral("parola-1234"), name, {}, role);
    s.client = std::make_unique<RestClient>(server->baseUrl());
    const Response r = s.client->login(email, QStringLiteral("parola-1234"));
    // Ends the whole test program, since a client without a session is no use to the caller.
    if (r.status != 200)
        qFatal("sign-in failed: %s", r.body.constData());
    return s;
}

QByteArray tinyPng()
{
    // A valid 1x1 PNG.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

} // namespace velkari::devserver::test
