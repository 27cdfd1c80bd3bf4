#pragma once
// A client connection to a SignalR hub speaking the JSON hub protocol over a
// WebSocket: negotiation (with redirects), the handshake, invocations with
// completions, server-to-client invocations dispatched to handlers, keep-alive
// pings and the server time-out.
//
// All of it runs on the thread that owns the object. Destroy it with
// deleteLater() when a handler may be running.
#include "signalr/deferred.h"
#include "signalr/hub_argument.h"
#include "signalr/hub_connection_options.h"
#include "signalr/hub_error.h"
#include "signalr/record_codec.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebSocket;

namespace velkari::signalr {

struct HubMessage;

class HubConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, Connected, Disconnecting };
    Q_ENUM(State)

    // Called before every negotiation request and before the WebSocket opens;
    // an empty text sends no token.
    using AccessTokenProvider = std::function<QCoro::Task<QString>()>;
    using Handler = std::function<void(const HubArguments &arguments)>;

    HubConnection(const QUrl &hubUrl, AccessTokenProvider accessTokenProvider, HubConnectionOptions options = {},
                  QObject *parent = nullptr);
    ~HubConnection() override;

    QUrl hubUrl() const { return m_hubUrl; }
    State state() const { return m_state; }
    // The server's id of the current connection (empty before negotiation).
    QString connectionId() const { return m_connectionId; }

    // Negotiates, opens the WebSocket and completes the handshake. Throws
    // HubError with the reason when any step fails, when the connection was not
    // disconnected, or when stop() is called meanwhile.
    QCoro::Task<void> start();

    // Closes the connection; pending invocations fail. Never throws and never
    // waits longer than the close time-out; also ends a start in progress.
    QCoro::Task<void> stop();

    // Adds a handler for a server-to-client invocation. Method names match
    // without regard to case; several handlers of one method all run, in the
    // order they were added. Handlers run synchronously as records arrive.
    void on(const QString &method, Handler handler);
    void off(const QString &method);

    // Invokes a hub method and gives its result (undefined for a void method).
    // Throws HubError with the server's error text, or when the connection
    // closes before the completion arrives.
    QCoro::Task<QJsonValue> invoke(const QString &method, const QJsonArray &arguments = {});

    // Invokes a hub method without waiting for (or asking for) a completion.
    QCoro::Task<void> send(const QString &method, const QJsonArray &arguments = {});

Q_SIGNALS:
    void stateChanged(velkari::signalr::HubConnection::State state);
    // A started connection (one whose start() returned) has closed, for
    // whatever reason, stop() included. `error` is empty for a close asked for
    // by stop() or a server close without error.
    void closed(const QString &error);

private:
    struct Attempt;

    template <typename T> QCoro::Task<T> step(std::shared_ptr<Attempt> attempt, detail::Deferred<T> deferred);
    QCoro::Task<QString> accessToken(std::shared_ptr<Attempt> attempt);
    QCoro::Task<QByteArray> postNegotiate(std::shared_ptr<Attempt> attempt, const QUrl &url, const QString &token);
    QCoro::Task<void> openWebSocket(std::shared_ptr<Attempt> attempt, const QUrl &url, const QString &token);

    void setState(State state);
    void onTextMessage(const QString &message);
    void onSocketDisconnected();
    bool processRecord(const QByteArray &record, QString *problem);
    bool processHandshake(const QByteArray &record, QString *problem);
    void dispatch(const HubMessage &message);
    void dispatchInvocation(const HubMessage &message);
    bool sendRecord(const QByteArray &record);
    void sendPing();
    void closeWithError(const QString &reason);
    void finishStop();
    void finishClose(const QString &reason, const QString &invocationError);
    void releaseTransport();
    void failPending(const QString &reason);

    QUrl m_hubUrl;
    AccessTokenProvider m_accessTokenProvider;
    HubConnectionOptions m_options;
    State m_state = State::Disconnected;
    QString m_connectionId;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_negotiateReply;
    QPointer<QWebSocket> m_socket;
    QTimer *m_keepAliveTimer = nullptr;
    QTimer *m_serverTimeoutTimer = nullptr;
    RecordReader m_reader;

    std::shared_ptr<Attempt> m_attempt;
    bool m_handshakeDone = false;
    std::optional<detail::Deferred<void>> m_stopDone;
    quint64 m_stopGeneration = 0;

    QHash<QString, QList<Handler>> m_handlers; // by lower-case method name
    static constexpr qsizetype kRememberedTargets = 64;
    QHash<QString, QString> m_handlerKeys; // a received target and its lower-case form
    QHash<QString, detail::Deferred<QJsonValue>> m_pending;
    quint64 m_nextInvocationId = 1;
};

} // namespace velkari::signalr
