/*
 * Runs the life of a hub connection. Negotiation authenticates the user and stores a short-lived
 * ticket; accept trades that ticket for a Connection, indexed both by id and by user. Incoming
 * text is cut into records, the first of which must be the handshake, and later invocations are
 * dispatched by name to the call and room methods. However a socket ends, its disconnected signal
 * leads to onClosed, the one place that removes the connection from both indexes, while a timer
 * sends pings and drops silent clients.
 */
#include "hub.h"

#include "crypto.h"
#include "messages.h"
#include "server_core.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>
#include <cmath>

namespace velkari::devserver {

namespace {
// How long a negotiated ticket stays valid while the hub waits for its WebSocket.
constexpr int kPendingSeconds = 60;
constexpr int kPingMs = 15000;
// Checked only on each ping tick, so a silent client is dropped roughly 60 to 75 seconds after its
// last text frame.
constexpr int kSilenceSeconds = 60;
constexpr qint64 kMaxIncomingMessage = 1 << 20;
} // namespace

// A missing argument reads as undefined from the array and so fails the string test; an empty
// string is accepted. The length limit counts UTF-16 units, not bytes.
QString hubText(const QJsonArray &args, int index, const QString &method, int maxLength)
{
    const auto v = args.at(index);
    if (!v.isString() || v.toString().size() > maxLength)
        throw HubError{msg::kHubBadArguments.arg(method)};
    return v.toString();
}

// Takes ids as numbers or as decimal strings, so 7 and "7" both give 7, while 0, -1 and 7.5 throw.
qint64 hubId(const QJsonArray &args, int index, const QString &method)
{
    const auto v = args.at(index);
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && d > 0 && d < 9.0e15)
            return qint64(d);
    } else if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok && n > 0)
            return n;
    }
    throw HubError{msg::kHubBadArguments.arg(method)};
}

Hub::Hub(ServerCore &core)
    : m_core(core)
{
    m_keepAlive.setInterval(kPingMs);
    connect(&m_keepAlive, &QTimer::timeout, this, &Hub::keepAlive);
    m_keepAlive.start();
}

Hub::~Hub()
{
    const auto all = m_connections;
    for (const auto &c : all) {
        // Disconnecting first keeps abort() from calling onClosed on a hub that is being
        // destroyed.
        c->socket->disconnect(this);
        c->socket->abort();
        delete c->socket;
    }
}

Reply Hub::negotiate(const Request &request)
{
    if (request.method != "POST")
        return Reply::error(405, msg::kBadMethod);
    QString token = ServerCore::bearerOf(request);
    if (token.isEmpty())
        token = request.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    AuthUser user;
    // HttpFront calls negotiate directly, without the router that turns an HttpError into a reply,
    // so that has to happen here.
    try {
        user = m_core.authenticateBearer(token);
    } catch (const HttpError &e) {
        return Reply::error(e.status, e.message);
    }
    // A missing or non-numeric value converts to 0, and anything above 1 is answered as version 1.
    const int version = request.query.queryItemValue(QStringLiteral("negotiateVersion")).toInt() >= 1 ? 1 : 0;
    const QString connectionId = crypto::randomToken(16);
    const QString connectionToken = crypto::randomToken(24);
    const auto now = QDateTime::currentDateTimeUtc();
    // Tickets whose socket never arrived are cleared here, on the next successful negotiation,
    // which keeps the table from filling with them.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->expiresAt < now)
            it = m_pending.erase(it);
        else
            ++it;
    }
    // With version 1 the socket names the secret connection token; with 0 the id.
    m_pending.insert(version == 1 ? connectionToken : connectionId, Pending{user.id, now.addSecs(kPendingSeconds)});
    QJsonObject body{
        {QStringLiteral("negotiateVersion"), version},
        {QStringLiteral("connectionId"), connectionId},
        {QStringLiteral("availableTransports"),
         QJsonArray{QJsonObject{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text")}}}}}};
    if (version == 1)
        body.insert(QStringLiteral("connectionToken"), connectionToken);
    Reply r;
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

void Hub::accept(std::unique_ptr<QWebSocket> owned)
{
    // The hub becomes the Qt parent and owner of the socket; from here it is freed by deleteLater
    // or by the destructor.
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    const QString key = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    // take() removes the ticket, so it works once and a second socket with the same id is refused.
    // An unknown key yields a zeroed Pending, which the userId test below catches.
    const auto pending = m_pending.take(key);
    if (key.isEmpty() || pending.userId == 0 || pending.expiresAt < QDateTime::currentDateTimeUtc()) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown connection"));
        socket->deleteLater();
        return;
    }
    auto c = std::make_shared<Connection>();
    c->id = crypto::randomToken(16);
    c->userId = pending.userId;
    c->code = m_core.codeOf(pending.userId);
    c->socket = socket;
    c->lastSeen = QDateTime::currentDateTimeUtc();
    // Each record goes out as one whole frame: JavaScript clients do not join split ones.
    socket->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
    const QString id = c->id;
    m_connections.insert(id, c);
    m_byUser[c->userId].insert(id);
    // The handlers capture the id, not the Connection, so a signal that comes after onClosed finds
    // nothing in the map and does no work.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString &text) { onText(id, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray &) {
        if (auto c = m_connections.value(id))
            drop(*c, QStringLiteral("Binary frames are not supported by the JSON protocol."));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, id] { onClosed(id); });
}

void Hub::send(Connection &c, const QString &frame)
{
    if (c.socket && c.socket->isValid())
        c.socket->sendTextMessage(frame);
}

// Only starts the closing; the maps are cleaned up by onClosed once the socket reports that it is
// disconnected.
void Hub::drop(Connection &c, const QString &error)
{
    send(c, hubproto::close(error));
    c.socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void Hub::onText(const QString &connectionId, const QString &text)
{
    const auto c = m_connections.value(connectionId); // keeps it alive while records run
    if (!c)
        return;
    // Set before parsing, so any text frame counts as a sign of life, including a client's ping.
    c->lastSeen = QDateTime::currentDateTimeUtc();
    QList<QJsonObject> records;
    if (!c->reader.feed(text, &records)) {
        drop(*c, QStringLiteral("Invalid message."));
        return;
    }
    for (const auto &record : records) {
        // One frame can carry several records, and an earlier one may have closed this connection;
        // the rest are then discarded.
        if (!m_connections.contains(connectionId))
            return;
        onRecord(*c, record);
    }
}

void Hub::onRecord(Connection &c, const QJsonObject &message)
{
    // Until the handshake succeeds, a record is read only as a handshake:
    // {"protocol":"json","version":1} is answered with an empty record, anything else with an
    // error and a close.
    if (!c.handshaken) {
        if (message.value(QStringLiteral("protocol")).toString() != QLatin1String("json")
            || message.value(QStringLiteral("version")).toInt() != 1) {
            send(c,
                 hubproto::record(QJsonObject{
                     {QStringLiteral("error"), QStringLiteral("Only the json protocol, version 1, is supported.")}}));
            c.socket->close(QWebSocketProtocol::CloseCodeNormal);
            return;
        }
        c.handshaken = true;
        send(c, hubproto::record(QJsonObject{}));
        return;
    }
    const int type = message.value(QStringLiteral("type")).toInt();
    const QString invocationId = message.value(QStringLiteral("invocationId")).toString();
    switch (type) {
    case hubproto::Invocation: {
        const QString target = message.value(QStringLiteral("target")).toString();
        const QJsonArray args = message.value(QStringLiteral("arguments")).toArray();
        // Counted by name for tests; a client inventing names cannot grow it much.
        const QString counted = target.left(64);
        // Once 64 names are stored, a new name is still dispatched but not counted, while known
        // names keep counting.
        if (m_invocationCounts.size() < 64 || m_invocationCounts.contains(counted))
            ++m_invocationCounts[counted];
        QString error;
        try {
            dispatch(c, target, args);
        } catch (const HubError &e) {
            error = e.message;
        } catch (const std::exception &e) {
            // The details go to the log only; the client gets a general error text.
            qWarning().noquote() << "devserver: hub method" << target << "failed:" << e.what();
            error = msg::kServerError;
        }
        // Without an invocation id the client expects no completion. The method may also have
        // ended this connection, though the reference stays valid because onText holds a shared
        // pointer.
        if (!invocationId.isEmpty() && m_connections.contains(c.id))
            send(c, hubproto::completion(invocationId, error));
        return;
    }
    // Answered with an error completion so that the client's stream ends instead of waiting for
    // items.
    case hubproto::StreamInvocation:
        send(c, hubproto::completion(invocationId, msg::kHubStreaming));
        return;
    case hubproto::Close:
        c.socket->close(QWebSocketProtocol::CloseCodeNormal);
        return;
    default:
        return; // pings, cancels and unknown types need no answer
    }
}

void Hub::dispatch(Connection &c, const QString &target, const QJsonArray &args)
{
    if (target == QLatin1String("CallUser"))
        callUser(c, args);
    else if (target == QLatin1String("AnswerCall"))
        answerCall(c, args);
    else if (target == QLatin1String("RejectCall"))
        rejectCall(c, args);
    else if (target == QLatin1String("EndCall"))
        endCall(c, args);
    else if (target == QLatin1String("SendIceCandidate"))
        sendIceCandidate(c, args);
    else if (target == QLatin1String("JoinGroupRoom"))
        joinGroupRoom(c, args);
    else if (target == QLatin1String("LeaveGroupRoom"))
        leaveGroupRoom(c, args);
    else if (target == QLatin1String("SendGroupSignal"))
        sendGroupSignal(c, args);
    else
        throw HubError{msg::kHubUnknownMethod.arg(target.left(64))};
}

void Hub::onClosed(const QString &connectionId)
{
    // Taking the entry out first makes a repeated call harmless and stops later sends from
    // reaching this closed connection.
    const auto c = m_connections.take(connectionId);
    if (!c)
        return;
    auto it = m_byUser.find(c->userId);
    if (it != m_byUser.end()) {
        it->remove(connectionId);
        // Calls belong to the user, so with two devices connected, closing one leaves the calls
        // running. The index entry goes first, so isOnline is already false when endCallsOf runs.
        if (it->isEmpty()) {
            m_byUser.erase(it);
            endCallsOf(c->userId);
        }
    }
    // Room membership belongs to a single connection, so it ends even when the user has others
    // open.
    leaveRoomsOfConnection(connectionId);
    // Deferred because this runs inside the socket's own disconnected signal.
    c->socket->deleteLater();
}

void Hub::sendToUser(qint64 userId, const QString &target, const QJsonArray &arguments)
{
    const QString frame = hubproto::invocation(target, arguments);
    for (const QString &id : m_byUser.value(userId)) {
        const auto c = m_connections.value(id);
        if (c && c->handshaken)
            send(*c, frame);
    }
}

void Hub::sendToConnection(const QString &connectionId, const QString &target, const QJsonArray &arguments)
{
    const auto c = m_connections.value(connectionId);
    if (c && c->handshaken)
        send(*c, hubproto::invocation(target, arguments));
}

// A socket that has not finished its handshake does not count, matching sendToUser, which skips
// it.
bool Hub::isOnline(qint64 userId) const
{
    for (const QString &id : m_byUser.value(userId)) {
        const auto c = m_connections.value(id);
        if (c && c->handshaken)
            return true;
    }
    return false;
}

void Hub::disconnectUser(qint64 userId)
{
    for (const QString &id : m_byUser.value(userId)) {
        if (const auto c = m_connections.value(id))
            drop(*c, QStringLiteral("Session ended."));
    }
}

void Hub::keepAlive()
{
    const auto now = QDateTime::currentDateTimeUtc();
    // Iterating over a copy keeps the loop valid if dropping a client removes its entry from
    // m_connections.
    const auto all = m_connections;
    for (const auto &c : all) {
        // This also ends sockets that never complete the handshake, since accept sets lastSeen;
        // they get no pings meanwhile.
        if (c->lastSeen.secsTo(now) > kSilenceSeconds)
            drop(*c, QStringLiteral("Server timeout elapsed without receiving a message from the client."));
        else if (c->handshaken)
            send(*c, hubproto::ping());
    }
}

} // namespace velkari::devserver
