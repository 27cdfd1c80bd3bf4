#pragma once
// A small hub for tests, on 127.0.0.1 with a free port: it answers the
// negotiation from a script, records every request, and either hands the
// WebSocket upgrade to a QWebSocketServer (well-behaved framing, scripted
// records) or, in raw mode, completes the upgrade by hand and then writes only
// the bytes a test gives it (a silent or frozen server, malformed frames).
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <optional>

namespace velkari::test {

struct HttpRequest {
    QByteArray method;
    QUrl url;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString query(const QString &key) const { return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded); }
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    bool silent = false; // never answer
    QList<QPair<QByteArray, QByteArray>> headers; // added to the answer's
};

class ScriptedHub : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHub(QObject *parent = nullptr);

    QUrl url(const QString &pathAndQuery = QStringLiteral("/hub")) const;
    quint16 port() const { return m_tcp.serverPort(); }

    // Negotiation: the answer to every POST .../negotiate (default: a version 1
    // answer with connectionToken "token-N" and connectionId "id-N").
    std::function<HttpAnswer(const HttpRequest &)> negotiate;
    QList<HttpRequest> negotiations;

    // Upgrade: 101 accepts, another status refuses, 0 never answers.
    int upgradeStatus = 101;
    // When set, decides the upgrade status per request instead.
    std::function<int(const HttpRequest &)> upgradeStatusFor;
    bool rawMode = false;
    QList<HttpRequest> upgrades;

    // The answer to the client's handshake request; none means silence.
    std::optional<QString> handshakeAnswer = QStringLiteral("{}\x1e");
    // Qt mode: messages sent right after the handshake answer.
    QStringList afterHandshake;
    QString handshakeRequest;
    // Every record the client sent after its handshake, and a hook for each.
    QList<QJsonObject> records;
    std::function<void(const QJsonObject &)> onRecord;
    // Close frames seen from the client (Qt mode).
    int clientCloses = 0;

    // Qt mode: one text message to the current client.
    void sendText(const QString &text);
    // Raw mode: bytes as they are.
    void sendRaw(const QByteArray &bytes);
    // Ends the TCP connection of the current client without a close frame.
    void dropClient();
    bool hasClient() const;
    // Stops accepting and forgets everything (the port is then closed).
    void shutdown();

    static QString record(const QJsonObject &object);
    static QByteArray textFrame(const QByteArray &payload, bool fin = true, quint8 opcode = 0x1);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answerHttp(QTcpSocket *socket, const HttpAnswer &answer);
    void acceptRaw(QTcpSocket *socket, const HttpRequest &request);
    void onWebSocket();
    void onClientText(const QString &text);

    QTcpServer m_tcp;
    QWebSocketServer m_ws;
    QPointer<QWebSocket> m_client;
    QPointer<QTcpSocket> m_rawClient;
    QString m_clientBuffer;
    bool m_handshakeSeen = false;
    int m_negotiateCount = 0;
};

} // namespace velkari::test
