// Network images: the bearer token goes to the server's own origin only, and
// every way of failing ends in the Error status that shows the fallback icon.
#include "image_credentials.h"
#include "picture_eviction.h"
#include "rounded_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
// Serves one PNG at /a.png (404 elsewhere, junk at /junk) and remembers the
// headers of every request.
class ImageServer : public QObject {
public:
    ImageServer()
    {
        setColor(Qt::red);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // What /a.png shows from now on.
    void setColor(const QColor &color)
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(color);
        m_png.clear();
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QStringList requests;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        requests.append(QString::fromLatin1(pending));
        const QByteArray path = pending.split(' ').value(1).split('?').value(0);
        QByteArray status = "200 OK", body = m_png;
        if (path == "/junk")
            body = "not an image";
        else if (path != "/a.png")
            status = "404 Not Found", body = "missing";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        m_pending.remove(socket);
    }
    QTcpServer m_server;
    QByteArray m_png;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

QString authorizationOf(const QString &request)
{
    for (const QString &line : request.split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("authorization:"), Qt::CaseInsensitive))
            return line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
    return {};
}

// The colour an item paints in its middle.
QColor shownColor(velkari::RoundedImage &image)
{
    image.setSize(QSizeF(4, 4));
    QImage canvas(4, 4, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    image.paint(&painter);
    painter.end();
    return canvas.pixelColor(2, 2);
}
} // namespace

class RoundedImageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { velkari::ImageCredentials::instance().clear(); }

    void tokenOnlyToTheServersOrigin_data()
    {
        QTest::addColumn<bool>("sameServer");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server's origin") << true << "tok-1"
                                         << "Bearer tok-1";
        QTest::newRow("other origin") << false << "tok-2"
                                      << "";
        QTest::newRow("no token") << true << ""
                                  << "";
    }
    void tokenOnlyToTheServersOrigin()
    {
        QFETCH(bool, sameServer);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        ImageServer server, elsewhere;
        velkari::ImageCredentials::instance().set(server.url(QStringLiteral("/")), token);
        ImageServer &target = sameServer ? server : elsewhere;

        velkari::RoundedImage image;
        image.setSource(target.url(QStringLiteral("/a.png?") + QTest::currentDataTag()));
        QCOMPARE(image.status(), velkari::RoundedImage::Loading);
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Ready);
        QCOMPARE(target.requests.size(), 1);
        QCOMPARE(authorizationOf(target.requests.first()), expected);
    }

    void failuresEndInError_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("404") << "/nothing.png";
        QTest::newRow("not an image") << "/junk";
    }
    void failuresEndInError()
    {
        QFETCH(QString, path);
        ImageServer server;
        velkari::RoundedImage image;
        image.setSource(server.url(path));
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Error);
    }

    void unreachableAndUnknownSources()
    {
        velkari::RoundedImage image;
        image.setSource(QUrl(QStringLiteral("ftp://example.com/a.png")));
        QCOMPARE(image.status(), velkari::RoundedImage::Error);
        image.setSource(QUrl());
        QCOMPARE(image.status(), velkari::RoundedImage::Null);
        image.setSource(QUrl(QStringLiteral("http://127.0.0.1:9/a.png")));
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Error);
    }

    void newSourceCancelsTheOldDownload()
    {
        ImageServer server;
        velkari::RoundedImage image;
        image.setSource(server.url(QStringLiteral("/junk")));
        image.setSource(server.url(QStringLiteral("/a.png?second")));
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Ready);
        QTest::qWait(50);
        QCOMPARE(image.status(), velkari::RoundedImage::Ready);
    }

    // A server may keep the URL of a picture that changed: the cache serves
    // the old one until the URL is evicted, then every item showing it loads
    // it again (and keeps the old picture until the new one is there).
    void evictedPictureIsLoadedAgain()
    {
        ImageServer server;
        const QUrl url = server.url(QStringLiteral("/a.png?evict"));
        velkari::RoundedImage first, second, other;
        first.setSource(url);
        QTRY_COMPARE(first.status(), velkari::RoundedImage::Ready);
        other.setSource(server.url(QStringLiteral("/a.png?other")));
        QTRY_COMPARE(other.status(), velkari::RoundedImage::Ready);
        second.setSource(url);
        QCOMPARE(second.status(), velkari::RoundedImage::Ready); // from the cache
        QCOMPARE(server.requests.size(), 2);

        server.setColor(Qt::blue);
        velkari::RoundedImage stale;
        stale.setSource(url);
        QCOMPARE(shownColor(stale), QColor(Qt::red)); // the fault being mended

        QSignalSpy firstStatus(&first, &velkari::RoundedImage::statusChanged);
        velkari::evictPicture(url);
        QCOMPARE(shownColor(first), QColor(Qt::red));
        QTRY_COMPARE(shownColor(first), QColor(Qt::blue));
        QTRY_COMPARE(shownColor(second), QColor(Qt::blue));
        QTRY_COMPARE(shownColor(stale), QColor(Qt::blue));
        QCOMPARE(firstStatus.count(), 0); // never blank in between
        QCOMPARE(shownColor(other), QColor(Qt::red));
        velkari::RoundedImage later;
        later.setSource(url);
        QCOMPARE(shownColor(later), QColor(Qt::blue));
        QCOMPARE(server.requests.filter(QStringLiteral("?other ")).size(), 1);
    }
};

QTEST_MAIN(RoundedImageTest)
#include "test_rounded_image.moc"
