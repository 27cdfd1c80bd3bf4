/*
 * Gives tests two loopback servers, one that speaks HTTP and one that writes raw bytes, plus a
 * parser for recorded multipart bodies. Both servers listen on port 0, so the system picks a free
 * port and tests ask for the base URL. Both record what arrived before they call the script, so a
 * script can count the current request too. Their handlers are driven by Qt signals, so an event
 * loop must run for a request to be answered.
 */
#pragma once
// A tiny HTTP server for tests: records every request and answers each with
// whatever the test's script says (any status, repeated headers, any body).
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <optional>

namespace velkari::test {

struct Recorded {
    QByteArray method;
    QString path; // decoded
    QString rawPath; // as sent, percent-encoding kept
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Names are compared without case, and the first of several equal headers wins. A missing
    // header and an empty one both give an empty array; hasHeader tells them apart.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

struct Scripted {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The JSON content type is put ahead of the caller's headers and does not replace one they
    // already hold.
    static Scripted json(int status, const QByteArray &body, QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        headers.prepend({"Content-Type", "application/json; charset=utf-8"});
        return Scripted{status, body, headers};
    }
    // The data must be JSON text: ok("[1]") sends {"success":true,"data":[1]}, and the default
    // sends null as data.
    static Scripted ok(const QByteArray &data = "null") { return json(200, R"({"success":true,"data":)" + data + "}"); }
};

class ScriptedServer {
public:
    using Script = std::function<Scripted(const Recorded &)>;

    ScriptedServer()
    {
        // No routes are registered, so the missing handler receives the requests whatever their
        // path or method.
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            Recorded r;
            r.method = methodName(request.method());
            r.path = request.url().path();
            r.rawPath = request.url().path(QUrl::FullyEncoded);
            r.query = request.query();
            r.headers = request.headers();
            r.body = request.body();
            requests.append(r);
            // Without a script the answer is a 200 with null data.
            const Scripted answer = script ? script(r) : Scripted::ok();
            responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
            // Headers are written one by one, so a name listed twice goes out as two headers.
            for (const auto &[name, value] : answer.headers)
                responder.writeHeader(name, value);
            // The length is taken from the body here, so a script need not list this header
            // itself.
            responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
            responder.writeBody(answer.body);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_port; }
    // Another host name that resolves to loopback reaches the same server under a different host.
    QUrl base(const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("http://%1:%2/").arg(host).arg(m_port));
    }
    // Requests whose path ends with `suffix`.
    QList<Recorded> to(const QString &suffix) const
    {
        // Returns copies in order of arrival, matched against the decoded path without its query.
        QList<Recorded> out;
        for (const Recorded &r : requests)
            if (r.path.endsWith(suffix))
                out.append(r);
        return out;
    }

    QList<Recorded> requests;
    Script script;

private:
    static QByteArray methodName(QHttpServerRequest::Method m)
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
        default:
            return "OTHER";
        }
    }

    QHttpServer m_server;
    quint16 m_port = 0;
};

// What RawServer writes on one connection once the request head is in.
struct RawAnswer {
    QByteArray bytes; // written at once
    // Then each of these, one every `every`, and the connection is closed
    // after the last (unless `keepOpen`).
    QList<QByteArray> trickle;
    std::chrono::milliseconds every{100};
    bool keepOpen = false;
};

// A bare TCP server for answers an HTTP server would never give: a body cut
// short, a body that trickles in, or no answer at all.
class RawServer {
public:
    // The answer for a request head; none leaves the connection silent and open.
    using Script = std::function<std::optional<RawAnswer>(const QByteArray &head)>;

    RawServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, so the queue is drained. The
            // socket is also the context object, which ends the handler along with it.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadyRead(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

    QList<QByteArray> heads;
    Script script;

private:
    void onReadyRead(QTcpSocket *socket)
    {
        // A head can arrive in several reads, so the bytes are gathered on the socket itself. If
        // the first read ends after "GET / HTTP/1.1", no blank line is found and the method waits
        // for the next read.
        const QByteArray seen = socket->property("seen").toByteArray() + socket->readAll();
        socket->setProperty("seen", seen);
        const qsizetype end = seen.indexOf("\r\n\r\n");
        if (end < 0 || socket->property("answered").toBool())
            return;
        // Set before the script runs, so a request body or a second request on this connection is
        // gathered but never answered.
        socket->setProperty("answered", true);
        heads.append(seen.left(end));
        const std::optional<RawAnswer> answer = script ? script(seen.left(end)) : std::nullopt;
        // The socket stays open without a byte sent, which lets a test reach the client's own
        // timeout.
        if (!answer)
            return;
        socket->write(answer->bytes);
        if (answer->trickle.isEmpty()) {
            if (!answer->keepOpen)
                socket->disconnectFromHost();
            return;
        }
        // As a child of the socket, the timer cannot outlive it when the client drops the
        // connection.
        auto *timer = new QTimer(socket);
        timer->setInterval(answer->every);
        // The lambda is mutable because it uses up its own copy of the chunks. With three chunks
        // and the default interval, they go out after about 100, 200 and 300 ms, and the close
        // follows the third in the same tick.
        QObject::connect(timer, &QTimer::timeout, socket,
                         [socket, timer, rest = answer->trickle, keepOpen = answer->keepOpen]() mutable {
                             socket->write(rest.takeFirst());
                             if (!rest.isEmpty())
                                 return;
                             timer->stop();
                             if (!keepOpen)
                                 socket->disconnectFromHost();
                         });
        timer->start();
    }

    QTcpServer m_server;
};

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray body;
    QList<QByteArray> headerNames; // lower case, in order
};

// Walks the body from delimiter to delimiter and collects one part for each stretch between them.
// Another content type, or one without a boundary, gives an empty list.
inline QList<FormPart> parseMultipart(const Recorded &request)
{
    QList<FormPart> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return parts;
    // 9 is the length of "boundary="; the whole rest of the header counts as the boundary, with
    // surrounding quotes removed.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = request.body.indexOf(delimiter);
    static const QRegularExpression nameRe(QStringLiteral("name=\"([^\"]*)\""));
    static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
    while (pos >= 0) {
        pos += delimiter.size();
        // A delimiter followed by "--" is the closing one and ends the body.
        if (request.body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        const qsizetype headerEnd = request.body.indexOf("\r\n\r\n", pos);
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, headerEnd);
        // A body cut short stops the walk; the parts completed before it are still returned.
        if (headerEnd < 0 || next < 0)
            break;
        FormPart part;
        // Splitting at the line feed leaves a carriage return at the end of a line, which
        // trimmed() removes.
        for (const QByteArray &line : request.body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.contains(':'))
                part.headerNames.append(l.left(l.indexOf(':')).trimmed().toLower());
            if (l.toLower().startsWith("content-disposition:")) {
                const QString text = QString::fromUtf8(l);
                part.name = nameRe.match(text).captured(1);
                const auto file = fileRe.match(text);
                // fileName stays unset for a plain field, which differs from a file sent with an
                // empty name.
                if (file.hasMatch())
                    part.fileName = file.captured(1);
            } else if (l.toLower().startsWith("content-type:")) {
                part.contentType = l.mid(13).trimmed();
            }
        }
        // 4 skips the blank line's two line breaks. With headerEnd 50 and next 60, the body is the
        // 6 bytes from 54 on, without the line break before the delimiter.
        part.body = request.body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // Steps over that line break so that pos is at a delimiter again, as the loop expects.
        pos = next + 2;
    }
    return parts;
}

// Keeps body order and repeated names, so a test can check both.
inline QStringList partNames(const QList<FormPart> &parts)
{
    QStringList names;
    for (const FormPart &p : parts)
        names.append(p.name);
    return names;
}

} // namespace velkari::test
