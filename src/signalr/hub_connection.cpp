/*
 * Runs a hub connection from handshake to close on one thread, as a state machine over a
 * WebSocket. Text messages pass through the record reader; the first record is taken as the
 * handshake answer, and later ones settle pending invocations, call handlers or close the
 * connection. Protocol errors, time-outs, lost sockets, server closes and stops end in
 * finishClose(), which drops the transport, fails what is pending and only then emits signals.
 * Listeners and handlers may stop, restart or delete the object, so code that goes on after
 * calling them first checks a QPointer, the state or the attempt.
 */
#include "signalr/hub_connection.h"

#include "signalr/hub_connection_p.h"
#include "signalr/hub_messages.h"
#include "signalr/signalr_log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

namespace velkari::signalr {

HubConnection::HubConnection(const QUrl &hubUrl, AccessTokenProvider accessTokenProvider, HubConnectionOptions options,
                             QObject *parent)
    : QObject(parent)
    , m_hubUrl(hubUrl)
    , m_accessTokenProvider(std::move(accessTokenProvider))
    , m_options(options)
    , m_network(new QNetworkAccessManager(this))
    , m_keepAliveTimer(new QTimer(this))
    , m_serverTimeoutTimer(new QTimer(this))
    , m_reader(options.maxRecordSize)
{
    // Both timers are single-shot and pushed back by traffic: sent records restart this one,
    // received messages the other. Each thus fires only after a full interval of silence in its
    // direction.
    m_keepAliveTimer->setSingleShot(true);
    m_keepAliveTimer->setInterval(m_options.keepAliveInterval);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &HubConnection::sendPing);
    m_serverTimeoutTimer->setSingleShot(true);
    m_serverTimeoutTimer->setInterval(m_options.serverTimeout);
    connect(m_serverTimeoutTimer, &QTimer::timeout, this, [this] {
        closeWithError(
            QStringLiteral("Nothing arrived from the server for %1 ms.").arg(m_options.serverTimeout.count()));
    });
}

HubConnection::~HubConnection()
{
    // No signal leaves a dying object: waiting coroutines are released with an
    // error and find the object gone when they resume.
    const QString reason = QStringLiteral("The hub connection was destroyed.");
    if (m_attempt && !m_attempt->started) {
        m_attempt->failure = reason;
        if (m_attempt->cancelStep)
            m_attempt->cancelStep(std::make_exception_ptr(HubError(reason)));
    }
    releaseTransport();
    failPending(reason);
    if (m_stopDone)
        m_stopDone->resolve();
}

void HubConnection::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void HubConnection::on(const QString &method, Handler handler)
{
    if (handler)
        m_handlers[method.toLower()].append(std::move(handler));
}

void HubConnection::off(const QString &method)
{
    m_handlers.remove(method.toLower());
}

QCoro::Task<QJsonValue> HubConnection::invoke(const QString &method, const QJsonArray &arguments)
{
    if (m_state != State::Connected)
        throw HubError(QStringLiteral("Cannot invoke '%1': the hub connection is not connected.").arg(method));
    const QString id = QString::number(m_nextInvocationId++);
    detail::Deferred<QJsonValue> completion;
    // Registered before sending, so that a close during the send also fails this invocation. The
    // map's copy and the local one share one state, so settling either wakes the waiter.
    m_pending.insert(id, completion);
    if (!sendRecord(invocationRecord(id, method, arguments))) {
        m_pending.remove(id);
        throw HubError(QStringLiteral("Sending the invocation of '%1' failed.").arg(method));
    }
    // Settled by the completion, or with an error when the connection closes
    // or the object is destroyed; nothing of `this` is touched afterwards.
    co_return co_await completion;
}

QCoro::Task<void> HubConnection::send(const QString &method, const QJsonArray &arguments)
{
    if (m_state != State::Connected)
        throw HubError(QStringLiteral("Cannot send '%1': the hub connection is not connected.").arg(method));
    if (!sendRecord(invocationRecord(QString(), method, arguments)))
        throw HubError(QStringLiteral("Sending '%1' failed.").arg(method));
    co_return;
}

QCoro::Task<void> HubConnection::stop()
{
    switch (m_state) {
    case State::Disconnected:
        co_return;
    case State::Connecting:
        qCInfo(lcSignalr) << "Stopping the hub connection while it starts.";
        finishClose(QString(), QStringLiteral("Invocation canceled because the hub connection was stopped."));
        co_return;
    case State::Connected: {
        // Listeners of the signals sent from here may delete this object.
        QPointer<HubConnection> self(this);
        // Must be set before the state becomes Disconnecting, because a second stop() in that
        // state dereferences it. The local copy below shares its result and stays valid after
        // finishClose() empties the member.
        m_stopDone.emplace();
        const detail::Deferred<void> done = *m_stopDone;
        // A time-out left over from an earlier stop must not end a later one: if stop 1 finishes
        // early and stop 2 begins, the timer of stop 1 holds 1, finds 2 and does nothing.
        const quint64 generation = ++m_stopGeneration;
        QTimer::singleShot(m_options.closeTimeout, this, [this, generation] {
            if (m_state == State::Disconnecting && m_stopGeneration == generation)
                finishStop();
        });
        setState(State::Disconnecting);
        // Tell the server the socket goes away, then close it. The close waits
        // for unsent data; a server that reads nothing more gets the time-out.
        if (self && m_state == State::Disconnecting && m_socket)
            m_socket->sendTextMessage(QString::fromUtf8(closeRecord()));
        if (self && m_state == State::Disconnecting && m_socket)
            m_socket->close(QWebSocketProtocol::CloseCodeNormal);
        // Without a socket no disconnected signal will come, so the stop ends here instead of
        // waiting for the time-out.
        if (self && m_state == State::Disconnecting && !m_socket)
            finishStop();
        co_await done;
        co_return;
    }
    case State::Disconnecting: {
        const detail::Deferred<void> done = *m_stopDone;
        co_await done;
        co_return;
    }
    }
}

void HubConnection::finishStop()
{
    // The socket's disconnect and the close time-out both lead here; whichever comes second finds
    // the state changed and does nothing.
    if (m_state != State::Disconnecting)
        return;
    qCInfo(lcSignalr) << "The hub connection stopped.";
    finishClose(QString(), QStringLiteral("Invocation canceled because the hub connection was stopped."));
}

void HubConnection::closeWithError(const QString &reason)
{
    if (m_state == State::Disconnected)
        return;
    // While stopping, an error just completes the stop: its reason is dropped and closed() carries
    // an empty text.
    if (m_state == State::Disconnecting) {
        finishStop();
        return;
    }
    if (m_attempt && m_attempt->started) {
        if (reason.isEmpty())
            qCInfo(lcSignalr) << "The server closed the hub connection.";
        else
            qCInfo(lcSignalr).noquote() << "The hub connection closed:" << reason;
    }
    finishClose(reason,
                reason.isEmpty()
                    ? QStringLiteral("Invocation canceled because the server closed the hub connection.")
                    : QStringLiteral("Invocation canceled because the hub connection closed: %1").arg(reason));
}

void HubConnection::finishClose(const QString &reason, const QString &invocationError)
{
    // Everything settles before any signal goes out: a listener may start the
    // connection again from its slot.
    const std::shared_ptr<Attempt> attempt = std::exchange(m_attempt, nullptr);
    const bool started = attempt && attempt->started;
    // An attempt that has not started gets no closed() signal. Its failure goes to the attempt
    // instead, both through the step it may be waiting in and through the handshake.
    if (attempt && !started) {
        const QString failure
            = reason.isEmpty() ? QStringLiteral("The hub connection was stopped while starting.") : reason;
        attempt->failure = failure;
        if (attempt->cancelStep)
            attempt->cancelStep(std::make_exception_ptr(HubError(failure)));
        attempt->handshake.reject(HubError(failure));
    }
    releaseTransport();
    m_handshakeDone = false;
    m_reader.clear();
    // Assigned directly, not through setState(), whose signal would go out before the pending
    // invocations and the stop are settled.
    m_state = State::Disconnected;
    std::optional<detail::Deferred<void>> stopDone = std::exchange(m_stopDone, std::nullopt);

    QPointer<HubConnection> self(this);
    // Settling runs no waiter's code here, as Deferred resumes its waiters in a later turn of the
    // event loop.
    failPending(invocationError);
    if (stopDone)
        stopDone->resolve();
    Q_EMIT stateChanged(State::Disconnected);
    // A slot of stateChanged may have deleted this object. The local flag still tells of the
    // attempt that closed, as m_attempt was emptied above.
    if (self && started)
        Q_EMIT closed(reason);
}

void HubConnection::releaseTransport()
{
    m_keepAliveTimer->stop();
    m_serverTimeoutTimer->stop();
    if (QNetworkReply *reply = m_negotiateReply) {
        m_negotiateReply = nullptr;
        // Disconnected first, because abort() also emits finished, which would call back into a
        // connection that is being torn down.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (QWebSocket *socket = m_socket) {
        m_socket = nullptr;
        // This may run inside one of the socket's own signals: the socket goes
        // away in a later turn, and nothing it still emits reaches us.
        QObject::disconnect(socket, nullptr, this, nullptr);
        // Without a parent the socket survives this object's destructor until the queued call
        // below aborts and deletes it.
        socket->setParent(nullptr);
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                socket->abort();
                socket->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

void HubConnection::failPending(const QString &reason)
{
    const auto pending = std::exchange(m_pending, {});
    for (auto completion : pending)
        completion.reject(HubError(reason));
}

bool HubConnection::sendRecord(const QByteArray &record)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // One record per WebSocket message, and a frame size that never splits it.
    if (m_socket->sendTextMessage(QString::fromUtf8(record)) <= 0)
        return false;
    // Each record sent after the handshake pushes the next ping back. A ping passes here too and
    // so arms the timer for the one after it.
    if (m_handshakeDone)
        m_keepAliveTimer->start();
    return true;
}

void HubConnection::sendPing()
{
    if (m_state == State::Connected)
        sendRecord(pingRecord());
}

void HubConnection::onSocketDisconnected()
{
    if (m_state == State::Disconnecting) {
        finishStop();
        return;
    }
    if (m_state == State::Disconnected)
        return;
    QString reason;
    const QWebSocket *socket = m_socket;
    // The close code is looked at first, then the socket error. Code 1001 without a reason gives
    // "The WebSocket closed with code 1001 (no reason given)."; a long reason is cut to 200
    // characters.
    if (socket && socket->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
        reason = QStringLiteral("The WebSocket closed with code %1 (%2).")
                     .arg(int(socket->closeCode()))
                     .arg(socket->closeReason().isEmpty() ? QStringLiteral("no reason given")
                                                          : socket->closeReason().left(200));
    } else if (socket && socket->error() != QAbstractSocket::UnknownSocketError) {
        reason = QStringLiteral("The WebSocket connection was lost: %1").arg(socket->errorString());
    } else {
        reason = QStringLiteral("The server closed the WebSocket without a close message.");
    }
    closeWithError(reason);
}

void HubConnection::onTextMessage(const QString &message)
{
    if (m_state != State::Connecting && m_state != State::Connected)
        return;
    // A text message counts as a sign of life even if it holds no full record. Until the handshake
    // is done the timer is left alone here; processHandshake() starts it.
    if (m_handshakeDone)
        m_serverTimeoutTimer->start();
    QList<QByteArray> records;
    QString problem;
    m_reader.feed(message.toUtf8(), &records, &problem);

    QPointer<HubConnection> self(this);
    const std::shared_ptr<Attempt> attempt = m_attempt;
    for (const QByteArray &record : std::as_const(records)) {
        QString recordProblem;
        const bool ok = processRecord(record, &recordProblem);
        // A handler may have stopped, restarted or destroyed the connection:
        // the rest of this message belongs to nobody then.
        if (!self || m_attempt != attempt || m_state == State::Disconnected || m_state == State::Disconnecting)
            return;
        if (!ok) {
            problem = recordProblem;
            break;
        }
    }
    // The close line in the log names the bad input.
    if (!problem.isEmpty())
        closeWithError(problem);
}

bool HubConnection::processRecord(const QByteArray &record, QString *problem)
{
    // Tested for each record, since the handshake answer and the first messages can come in one
    // WebSocket message.
    if (!m_handshakeDone)
        return processHandshake(record, problem);
    const std::optional<HubMessage> message = parseHubMessage(record, problem);
    if (!message)
        return false;
    dispatch(*message);
    return true;
}

bool HubConnection::processHandshake(const QByteArray &record, QString *problem)
{
    // There are three outcomes: no value means the answer could not be read, an empty text means
    // it was accepted, and other text is the server's refusal.
    const std::optional<QString> error = parseHandshakeResponse(record, problem);
    if (!error)
        return false;
    if (!error->isEmpty()) {
        *problem = QStringLiteral("The server refused the handshake: %1").arg(*error);
        return false;
    }
    m_handshakeDone = true;
    m_keepAliveTimer->start();
    m_serverTimeoutTimer->start();
    // The waiter resumes in a later turn, so it finds the state already Connected unless a
    // listener has changed it.
    if (m_attempt)
        m_attempt->handshake.resolve();
    qCInfo(lcSignalr) << "The hub connection is established.";
    setState(State::Connected);
    return true;
}

void HubConnection::dispatch(const HubMessage &message)
{
    switch (message.type) {
    case MessageType::Invocation:
        dispatchInvocation(message);
        return;
    case MessageType::Completion: {
        auto pending = m_pending.find(message.invocationId);
        if (pending == m_pending.end()) {
            qCInfo(lcSignalr).noquote() << "Ignored a completion for an unknown invocation"
                                        << message.invocationId.left(40);
            return;
        }
        // Copied and erased before settling, so a repeated completion with the same id counts as
        // unknown.
        detail::Deferred<QJsonValue> completion = *pending;
        m_pending.erase(pending);
        if (message.error)
            completion.reject(HubError(*message.error));
        else
            completion.resolve(message.result);
        return;
    }
    case MessageType::Ping:
        return;
    case MessageType::Close: {
        // allowReconnect is not needed: every reconnection is the owner's new start().
        const QString error = message.error.value_or(QString());
        const bool started = m_attempt && m_attempt->started;
        // finishClose() reads an empty reason as a stop, so a server close without error during
        // the start gets its own text. For a started connection the empty text stays and means a
        // close without error.
        closeWithError(error.isEmpty() && !started
                           ? QStringLiteral("The server closed the hub connection while it was starting.")
                           : error);
        return;
    }
    case MessageType::StreamItem:
    case MessageType::StreamInvocation:
    case MessageType::CancelInvocation:
    case MessageType::Ack:
    case MessageType::Sequence:
        qCInfo(lcSignalr) << "Ignored a hub message of type" << int(message.type) << "that this client never asks for.";
        return;
    }
}

void HubConnection::dispatchInvocation(const HubMessage &message)
{
    QPointer<HubConnection> self(this);
    // Lower-casing every record's target costs an allocation; the server uses
    // a handful of spellings, so they are remembered (a bounded few).
    QString key = m_handlerKeys.value(message.target);
    // The lookup is case-exact: "Notify" and "notify" take two entries that hold the same key.
    // Once 64 entries are stored, further spellings are lower-cased each time they arrive.
    if (key.isNull()) {
        key = message.target.toLower();
        if (m_handlerKeys.size() < kRememberedTargets)
            m_handlerKeys.insert(message.target, key);
    }
    // A copy, so a handler that calls on() or off() does not disturb this loop; the change takes
    // effect with the next invocation.
    const QList<Handler> handlers = m_handlers.value(key);
    if (handlers.isEmpty())
        qCInfo(lcSignalr).noquote() << "No handler for the hub method" << message.target.left(100);
    for (const Handler &handler : handlers) {
        try {
            handler(message.arguments);
        } catch (const std::exception &error) {
            qCWarning(lcSignalr).noquote() << "The handler of" << message.target << "failed:" << error.what();
        } catch (...) {
            qCWarning(lcSignalr).noquote() << "The handler of" << message.target << "failed.";
        }
        // Only deletion ends the loop early. After a stop() the remaining handlers still run, but
        // the state test below holds back the reply.
        if (!self)
            return;
    }
    // The server waits for a result this client never gives: tell it so
    // instead of leaving its call hanging.
    if (!message.invocationId.isEmpty() && m_state == State::Connected)
        sendRecord(completionErrorRecord(message.invocationId, QStringLiteral("Client did not provide a result.")));
}

} // namespace velkari::signalr
