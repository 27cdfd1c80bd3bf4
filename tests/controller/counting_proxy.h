#pragma once
// A TCP relay in front of the development server that writes down every HTTP
// request the client sends ("GET /api/mobile/chats"), can hold requests back
// (so a test sees the client's state before any answer), can slow an upload
// down to a trickle and can go down like an unreachable server. WebSocket upgrades pass through untouched.
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

namespace velkari::test {

class CountingProxy {
public:
    explicit CountingProxy(QUrl upstream)
        : m_upstream(std::move(upstream))
    {
        m_server = std::make_unique<QTcpServer>();
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { accept(); });
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    ~CountingProxy() { dropLinks(); }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort())); }

    const QStringList &requests() const { return m_requests; }
    // Requests whose "METHOD /path" starts with `prefix`.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &request : m_requests)
            n += request.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // Called with each request as it is written down, before it is passed on
    // (a test may shut the proxy down right there, so that request fails).
    std::function<void(const QString &request)> onRequest;

    // While held, requests are written down but not passed on.
    void hold() { m_held = true; }
    // Holds only requests whose "METHOD /path?query" starts with `prefix`
    // (and whatever follows them on their connection), until release().
    void holdMatching(const QString &prefix) { m_holdPrefix = prefix; }
    // Reads a request whose "METHOD /path" starts with `prefix` (and what
    // follows it on its connection) `bytesPerTick` bytes every 20 ms until
    // release(), so the client's upload moves slowly and steadily (0: not at
    // all once the system's socket buffers are full).
    void slowMatching(const QString &prefix, int bytesPerTick)
    {
        m_slowPrefix = prefix;
        m_slowBytesPerTick = bytesPerTick;
    }
    int slowedCount() const
    {
        int n = 0;
        for (const auto &link : m_links)
            n += link->slowed ? 1 : 0;
        return n;
    }

    void release()
    {
        m_held = false;
        m_holdPrefix.clear();
        m_slowPrefix.clear();
        for (const auto &link : m_links) {
            link->holding = false;
            if (link->upstream && !link->pending.isEmpty())
                link->upstream->write(link->pending);
            link->pending.clear();
        }
        for (const auto &link : m_links) {
            if (!link->slowed)
                continue;
            link->slowed = false;
            delete link->trickle;
            if (link->client) {
                link->client->setReadBufferSize(0);
                fromClient(*link);
            }
        }
    }

    // Passes on only the held requests that start with `prefix` ("GET /api/mobile/admin?q=x"),
    // so a test can answer a later request before an earlier one; the rest stay held.
    void releaseMatching(const QString &prefix)
    {
        for (const auto &link : m_links) {
            if (link->upstream && link->pending.startsWith(prefix.toLatin1())) {
                link->upstream->write(link->pending);
                link->pending.clear();
            }
        }
    }

    // Refuses new connections and drops the open ones.
    void shutDown()
    {
        m_port = m_server->serverPort();
        m_server->close();
        dropLinks();
    }
    // Back up after shutDown(), at the same address.
    bool reopen() { return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, m_port); }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray parseBuffer;
        QByteArray pending;
        bool raw = false;
        bool holding = false;
        bool slowed = false;
        QPointer<QTimer> trickle;
    };

    // Silences and closes every relayed connection.
    void dropLinks()
    {
        for (const auto &link : m_links) {
            delete link->trickle; // it refers to the link
            for (QTcpSocket *socket : {link->client.data(), link->upstream.data()}) {
                if (socket) {
                    socket->disconnect();
                    socket->abort();
                }
            }
        }
        m_links.clear();
    }

    void accept()
    {
        while (QTcpSocket *client = m_server->nextPendingConnection()) {
            auto link = std::make_shared<Link>();
            link->client = client;
            auto *upstream = new QTcpSocket(client);
            link->upstream = upstream;
            m_links.append(link);
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, link] { fromClient(*link); });
            QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [link] {
                if (link->client)
                    link->client->write(link->upstream->readAll());
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, [link] {
                if (link->upstream)
                    link->upstream->disconnectFromHost();
                if (link->client)
                    link->client->deleteLater();
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, upstream, [link] {
                if (link->client)
                    link->client->disconnectFromHost();
            });
            upstream->connectToHost(m_upstream.host(), quint16(m_upstream.port()));
            fromClient(*link);
        }
    }

    void fromClient(Link &link)
    {
        if (link.slowed)
            return;
        // At the start of a request: its line decides whether it is slowed.
        if (!m_slowPrefix.isEmpty() && !link.raw && link.parseBuffer.isEmpty()
            && link.client->peek(m_slowPrefix.size()) == m_slowPrefix.toLatin1()) {
            slowDown(link);
            return;
        }
        pass(link, link.client->readAll());
    }

    void slowDown(Link &link)
    {
        link.slowed = true;
        link.client->setReadBufferSize(16 * 1024);
        link.trickle = new QTimer(link.client);
        link.trickle->setInterval(20);
        const int bytes = m_slowBytesPerTick;
        QObject::connect(link.trickle, &QTimer::timeout, link.client, [this, &link, bytes] {
            if (bytes > 0 && link.client)
                pass(link, link.client->read(bytes));
        });
        link.trickle->start();
    }

    void pass(Link &link, const QByteArray &data)
    {
        if (data.isEmpty())
            return;
        if (!link.raw) {
            const qsizetype seen = m_requests.size();
            link.parseBuffer += data;
            parseRequests(link);
            for (qsizetype i = seen; i < m_requests.size() && !m_holdPrefix.isEmpty(); ++i)
                link.holding = link.holding || m_requests.at(i).startsWith(m_holdPrefix);
        }
        if (m_held || link.holding)
            link.pending += data;
        else
            link.upstream->write(data);
    }

    // Splits the client's byte stream into requests (headers plus Content-Length body).
    void parseRequests(Link &link)
    {
        while (!link.raw) {
            const qsizetype end = link.parseBuffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = link.parseBuffer.left(end);
            const QList<QByteArray> lines = head.split('\n');
            qsizetype bodyLength = 0;
            bool upgrade = false;
            for (const QByteArray &line : lines) {
                const QByteArray lower = line.trimmed().toLower();
                if (lower.startsWith("content-length:"))
                    bodyLength = lower.mid(15).trimmed().toLongLong();
                if (lower.startsWith("upgrade:") && lower.contains("websocket"))
                    upgrade = true;
            }
            if (link.parseBuffer.size() < end + 4 + bodyLength)
                return;
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            if (requestLine.size() >= 2) {
                m_requests.append(QString::fromLatin1(requestLine[0] + ' ' + requestLine[1]));
                if (onRequest)
                    onRequest(m_requests.last());
            }
            link.parseBuffer.remove(0, end + 4 + bodyLength);
            if (upgrade) {
                link.raw = true;
                link.parseBuffer.clear();
            }
        }
    }

    QUrl m_upstream;
    std::unique_ptr<QTcpServer> m_server;
    QList<std::shared_ptr<Link>> m_links;
    QStringList m_requests;
    bool m_held = false;
    QString m_holdPrefix;
    QString m_slowPrefix;
    int m_slowBytesPerTick = 0;
    quint16 m_port = 0;
};

} // namespace velkari::test
