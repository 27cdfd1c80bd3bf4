/*
 * Plays the server end of a SignalR connection on one local port, with answers that a test can
 * script. Each TCP connection is peeked at until its request head is complete; a negotiation is
 * then answered and closed, while an upgrade goes to the WebSocket server or, in raw mode, is
 * accepted by hand. Text from the WebSocket client is cut into records, the first taken as the
 * handshake and the later ones kept for the test. Scripted members have to be set before the step
 * that reads them, since they are looked up when the request or record arrives.
 */
#include "scripted_hub.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QtEndian>

namespace velkari::test {

namespace {

// Expects the head without its closing blank line. Trimming removes the carriage return that
// splitting at the line feed leaves behind. A request line with fewer than three parts, as in an
// empty head, gives no request. Header names are stored in lower case, so they have to be looked
// up that way.
std::optional<HttpRequest> parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3)
        return std::nullopt;
    HttpRequest request;
    request.method = requestLine[0];
    // The request line carries only path and query; the fixed host turns them into a complete URL.
    request.url = QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(requestLine[1]));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon or with nothing before it.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return request;
}

} // namespace

ScriptedHub::ScriptedHub(QObject *parent)
    : QObject(parent)
    , m_ws(QStringLiteral("scripted hub"), QWebSocketServer::NonSecureMode)
{
    negotiate = [this](const HttpRequest &) {
        // Read at the time of the call and raised only after the answer, so the first negotiation
        // gets id-0 and token-0, the second id-1 and token-1.
        const int n = m_negotiateCount;
        const QJsonObject webSockets{
            {QStringLiteral("transport"), QStringLiteral("WebSockets")},
            {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}};
        const QJsonObject answer{
            {QStringLiteral("negotiateVersion"), 1},
            {QStringLiteral("connectionId"), QStringLiteral("id-%1").arg(n)},
            {QStringLiteral("connectionToken"), QStringLiteral("token-%1").arg(n)},
            {QStringLiteral("availableTransports"), QJsonArray{webSockets}},
        };
        return HttpAnswer{200, QJsonDocument(answer).toJson(QJsonDocument::Compact), false, {}};
    };
    connect(&m_tcp, &QTcpServer::newConnection, this, &ScriptedHub::onNewConnection);
    connect(&m_ws, &QWebSocketServer::newConnection, this, &ScriptedHub::onWebSocket);
    // Port 0 lets the system choose a free port; url() builds addresses from the chosen one.
    m_tcp.listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedHub::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void ScriptedHub::onNewConnection()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHub::onReadyRead(QTcpSocket *socket)
{
    // Peek only: an upgrade goes to the WebSocket server with its bytes unread.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    // Nothing has been consumed, so the next readyRead sees these bytes again together with the
    // new ones.
    if (headEnd < 0)
        return;
    const std::optional<HttpRequest> parsed = parseHead(data.left(headEnd));
    if (!parsed) {
        socket->abort();
        return;
    }
    HttpRequest request = *parsed;
    if (request.header("upgrade").toLower() == "websocket") {
        upgrades.append(request);
        // From here the socket belongs to the WebSocket side (or stays silent).
        disconnect(socket, nullptr, nullptr, nullptr);
        // The function, if set, wins over the fixed status. 0 leaves the client waiting, 101 goes
        // on with the upgrade, and other values are sent back as a plain HTTP refusal.
        const int status = upgradeStatusFor ? upgradeStatusFor(request) : upgradeStatus;
        if (status == 0)
            return;
        if (status != 101) {
            socket->readAll();
            answerHttp(socket, HttpAnswer{status, QByteArrayLiteral("refused"), false, {}});
            return;
        }
        if (rawMode) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Takes the head and the 4 bytes of its blank line off the socket.
            socket->read(headEnd + 4);
            acceptRaw(socket, request);
            return;
        }
        // A new connection starts afresh: without this, its handshake would be taken for an
        // ordinary record, or be joined to half a record left by the previous client.
        m_client = nullptr;
        m_handshakeSeen = false;
        m_clientBuffer.clear();
        m_ws.handleConnection(socket);
        return;
    }
    // A missing header gives 0. With a head of 100 bytes and a body of 20, handling waits for 124
    // bytes.
    const qsizetype length = request.header("content-length").toLongLong();
    if (data.size() < headEnd + 4 + length)
        return;
    socket->read(headEnd + 4 + length);
    // One request per connection; only the reading stops, while the deletion on disconnect stays
    // connected.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (request.url.path().endsWith(QLatin1String("/negotiate"))) {
        negotiations.append(request);
        const HttpAnswer answer = negotiate(request);
        ++m_negotiateCount;
        answerHttp(socket, answer);
    } else {
        answerHttp(socket, HttpAnswer{404, QByteArrayLiteral("not found"), false, {}});
    }
}

void ScriptedHub::answerHttp(QTcpSocket *socket, const HttpAnswer &answer)
{
    // The connection stays open without a byte, so the client has to run into its own timeout.
    if (answer.silent)
        return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n"
        + "Content-Type: application/json\r\nConnection: close\r\n";
    for (const auto &[name, value] : answer.headers)
        response += name + ": " + value + "\r\n";
    response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
    socket->write(response);
    // Closes only after the pending bytes have been written.
    socket->disconnectFromHost();
}

void ScriptedHub::acceptRaw(QTcpSocket *socket, const HttpRequest &request)
{
    // The proof that WebSocket asks for: the client's key joined to the protocol's fixed text,
    // hashed with SHA-1 and given in Base64. A client refuses the upgrade if it does not match.
    const QByteArray accept
        = QCryptographicHash::hash(request.header("sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                   QCryptographicHash::Sha1)
              .toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: "
                  + accept + "\r\n\r\n");
    // The raw server reads nothing after the upgrade: it never answers a close
    // frame, like a server that has gone away with its TCP connection open.
    if (handshakeAnswer)
        socket->write(textFrame(handshakeAnswer->toUtf8()));
    // Limits what Qt buffers for a socket that is not read again.
    socket->setReadBufferSize(1024);
    m_rawClient = socket;
}

void ScriptedHub::onWebSocket()
{
    while (QWebSocket *socket = m_ws.nextPendingConnection()) {
        socket->setParent(this);
        m_client = socket;
        connect(socket, &QWebSocket::textMessageReceived, this, &ScriptedHub::onClientText);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // Counts only closes with the normal code.
            if (socket->closeCode() == QWebSocketProtocol::CloseCodeNormal)
                ++clientCloses;
            socket->deleteLater();
        });
    }
}

// Message borders mean nothing here: a text may hold several records or part of one, and 0x1e ends
// each. After "A", 0x1e, "B" the record A is handled and "B" waits for the rest.
void ScriptedHub::onClientText(const QString &text)
{
    m_clientBuffer += text;
    qsizetype end;
    while ((end = m_clientBuffer.indexOf(QChar(0x1e))) >= 0) {
        const QString record = m_clientBuffer.left(end);
        m_clientBuffer.remove(0, end + 1);
        if (!m_handshakeSeen) {
            m_handshakeSeen = true;
            handshakeRequest = record;
            // Without an answer the handshake goes unanswered, but the prepared messages are still
            // sent.
            if (handshakeAnswer)
                sendText(*handshakeAnswer);
            for (const QString &message : std::as_const(afterHandshake))
                sendText(message);
            continue;
        }
        // Text that is not a JSON object is kept as an empty object, so the number of records
        // still matches what was sent.
        const QJsonObject object = QJsonDocument::fromJson(record.toUtf8()).object();
        records.append(object);
        if (onRecord)
            onRecord(object);
    }
}

void ScriptedHub::sendText(const QString &text)
{
    if (m_client)
        m_client->sendTextMessage(text);
}

// Writes the bytes as they are and only to a raw client, so the caller has to build the frames,
// for example with textFrame().
void ScriptedHub::sendRaw(const QByteArray &bytes)
{
    if (m_rawClient)
        m_rawClient->write(bytes);
}

void ScriptedHub::dropClient()
{
    if (m_client)
        m_client->abort();
    if (m_rawClient)
        m_rawClient->abort();
}

bool ScriptedHub::hasClient() const
{
    return (m_client && m_client->state() == QAbstractSocket::ConnectedState)
        || (m_rawClient && m_rawClient->state() == QAbstractSocket::ConnectedState);
}

void ScriptedHub::shutdown()
{
    // Listening stops first, so a client that reconnects as soon as it is dropped finds the port
    // closed.
    m_tcp.close();
    dropClient();
}

QString ScriptedHub::record(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QChar(0x1e);
}

// Builds an unmasked frame, as a server sends it. A final frame with opcode 1 starts with 0x81.
// Lengths up to 125 fit in the second byte; 126 announces two length bytes and 127 eight, both
// big-endian, so 200 bytes give 126, 0x00, 0xC8.
QByteArray ScriptedHub::textFrame(const QByteArray &payload, bool fin, quint8 opcode)
{
    QByteArray frame;
    frame.append(char((fin ? 0x80 : 0x00) | opcode));
    if (payload.size() < 126) {
        frame.append(char(payload.size()));
    } else if (payload.size() < 65536) {
        frame.append(char(126));
        quint16 length = qToBigEndian(quint16(payload.size()));
        frame.append(reinterpret_cast<const char *>(&length), 2);
    } else {
        frame.append(char(127));
        quint64 length = qToBigEndian(quint64(payload.size()));
        frame.append(reinterpret_cast<const char *>(&length), 8);
    }
    return frame + payload;
}

} // namespace velkari::test
