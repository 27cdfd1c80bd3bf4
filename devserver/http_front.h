#pragma once
// The HTTP side: turns QHttpServer requests into Requests for the router or the hub,
// sets the client cookie, and hands hub WebSocket upgrades to the hub.
#include <QAbstractHttpServer>

namespace velkari::devserver {

class ServerCore;
struct Reply;

class HttpFront : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit HttpFront(ServerCore &core);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static void send(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply);
    ServerCore &m_core;
};

} // namespace velkari::devserver
