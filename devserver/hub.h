#pragma once
// The SignalR hub at kHubPath: negotiate (v0 and v1), WebSocket transport, JSON hub
// protocol handshake, pings, invocations with completions, and the server's events.
// Calls and voice-room signals are relayed only between users the hub knows to be
// in that call or room; every other invocation gets an error completion.
#include "http_types.h"
#include "hub_protocol.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>

class QWebSocket;

namespace velkari::devserver {

class ServerCore;

// Thrown by a hub method; becomes the completion's "error".
struct HubError {
    QString message;
};

class Hub : public QObject {
    Q_OBJECT
public:
    explicit Hub(ServerCore &core);
    ~Hub() override;

    Reply negotiate(const Request &request);
    void accept(std::unique_ptr<QWebSocket> socket);

    void sendToUser(qint64 userId, const QString &target, const QJsonArray &arguments);
    bool isOnline(qint64 userId) const;
    int connectionCount() const { return int(m_connections.size()); }
    // How many invocations of `method` arrived, answered or refused (for tests).
    int invocationCount(const QString &method) const { return m_invocationCounts.value(method); }

    // Called by the REST side when rights change.
    void disconnectUser(qint64 userId);
    void leaveGroupRooms(qint64 groupId, qint64 userId);
    void closeRoom(qint64 roomId);

private:
    QHash<QString, int> m_invocationCounts;

    struct Connection {
        QString id;
        qint64 userId = 0;
        QString code;
        QWebSocket *socket = nullptr;
        bool handshaken = false;
        QDateTime lastSeen;
        hubproto::RecordReader reader;
    };
    struct Pending {
        qint64 userId;
        QDateTime expiresAt;
    };
    struct Participant {
        qint64 userId;
        QString name;
        QString connectionId;
    };
    struct Room {
        qint64 groupId = 0;
        QMap<QString, Participant> byCode;
    };
    struct Call {
        qint64 callerId;
        qint64 calleeId;
        bool answered = false;
    };

    void onText(const QString &connectionId, const QString &text);
    void onRecord(Connection &c, const QJsonObject &message);
    void onClosed(const QString &connectionId);
    void dispatch(Connection &c, const QString &target, const QJsonArray &args);
    void send(Connection &c, const QString &frame);
    void sendToConnection(const QString &connectionId, const QString &target, const QJsonArray &arguments);
    void drop(Connection &c, const QString &error);
    void keepAlive();

    // Calls (hub_calls.cpp)
    void callUser(Connection &c, const QJsonArray &args);
    void answerCall(Connection &c, const QJsonArray &args);
    void rejectCall(Connection &c, const QJsonArray &args);
    void endCall(Connection &c, const QJsonArray &args);
    void sendIceCandidate(Connection &c, const QJsonArray &args);
    void endCallsOf(qint64 userId);
    static QString callKey(qint64 a, qint64 b);

    // Rooms (hub_rooms.cpp)
    void joinGroupRoom(Connection &c, const QJsonArray &args);
    void leaveGroupRoom(Connection &c, const QJsonArray &args);
    void sendGroupSignal(Connection &c, const QJsonArray &args);
    void removeParticipant(qint64 roomId, const QString &code);
    void leaveRoomsOfConnection(const QString &connectionId);

    ServerCore &m_core;
    QHash<QString, Pending> m_pending; // connection token -> user
    QHash<QString, std::shared_ptr<Connection>> m_connections;
    QHash<qint64, QSet<QString>> m_byUser;
    QHash<qint64, Room> m_rooms;
    QHash<QString, Call> m_calls;
    QTimer m_keepAlive;
};

// Argument readers shared by the method files: a wrong type is a HubError.
QString hubText(const QJsonArray &args, int index, const QString &method, int maxLength = 64 * 1024);
qint64 hubId(const QJsonArray &args, int index, const QString &method);

} // namespace velkari::devserver
