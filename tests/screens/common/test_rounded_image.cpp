// Server pictures through the shared loader: relative sources resolve like
// downloads, one request serves every item of a URL, every way of failing
// ends in the Error status that shows the fallback icon, and an evicted URL
// is shown again.
#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "picture_loader.h"
#include "rounded_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace {
// Serves one PNG at every path ending in /a.png (404 elsewhere, junk at /junk) and remembers the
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
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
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
        else if (!path.endsWith("/a.png"))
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

// The loader talks to the server through an API client, as in the app.
struct LoaderRig {
    ImageServer server;
    QNetworkAccessManager *network = velkari::createVelkariHttpClient();
    std::unique_ptr<velkari::VelkariApi> api = std::make_unique<velkari::VelkariApi>(
        std::make_shared<velkari::MemoryKeyValueStore>(), network,
        std::make_shared<velkari::FixedKeySource>(QByteArray(32, 'k')), server.url(QStringLiteral("/")));
    LoaderRig() { velkari::PictureLoader::shared().setApi(api.get()); }
    ~LoaderRig()
    {
        velkari::PictureLoader::shared().setApi(nullptr);
        delete network;
    }
};

class RoundedImageTest : public QObject {
    Q_OBJECT
private slots:
    void relativeSourcesResolveAgainstTheServer()
    {
        LoaderRig rig;
        velkari::RoundedImage image;
        image.setSource(QStringLiteral("a.png?relative"));
        QCOMPARE(image.status(), velkari::RoundedImage::Loading);
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Ready);
        QCOMPARE(rig.server.requests.size(), 1);
        QVERIFY(rig.server.requests.first().startsWith(QStringLiteral("GET /api/mobile/a.png?relative ")));
    }

    void oneRequestServesEveryItemOfAUrl()
    {
        LoaderRig rig;
        velkari::RoundedImage first, second;
        first.setSource(rig.server.url(QStringLiteral("/a.png?shared")));
        second.setSource(rig.server.url(QStringLiteral("/a.png?shared")));
        QTRY_COMPARE(first.status(), velkari::RoundedImage::Ready);
        QTRY_COMPARE(second.status(), velkari::RoundedImage::Ready);
        velkari::RoundedImage later;
        later.setSource(rig.server.url(QStringLiteral("/a.png?shared")));
        QCOMPARE(later.status(), velkari::RoundedImage::Ready); // from the cache
        QCOMPARE(rig.server.requests.size(), 1);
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
        LoaderRig rig;
        velkari::RoundedImage image;
        image.setSource(rig.server.url(path));
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Error);
    }

    void unreachableAndUnknownSources()
    {
        LoaderRig rig;
        velkari::RoundedImage image;
        image.setSource(QStringLiteral("ftp://example.com/a.png"));
        QCOMPARE(image.status(), velkari::RoundedImage::Error);
        image.setSource(QString());
        QCOMPARE(image.status(), velkari::RoundedImage::Null);
        image.setSource(QStringLiteral("http://127.0.0.1:9/a.png"));
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Error);
        image.setSource(QStringLiteral("qrc:/nothing-here.png"));
        QCOMPARE(image.status(), velkari::RoundedImage::Error);
    }

    void newSourceReplacesTheOldRequest()
    {
        LoaderRig rig;
        velkari::RoundedImage image;
        image.setSource(rig.server.url(QStringLiteral("/junk")));
        image.setSource(rig.server.url(QStringLiteral("/a.png?second")));
        QTRY_COMPARE(image.status(), velkari::RoundedImage::Ready);
        // The junk answer arrives too (a second item waits on the same request
        // to know when), and must not turn the shown picture into an error.
        velkari::RoundedImage witness;
        witness.setSource(rig.server.url(QStringLiteral("/junk")));
        QTRY_COMPARE(witness.status(), velkari::RoundedImage::Error);
        QCOMPARE(image.status(), velkari::RoundedImage::Ready);
    }

    // A server may keep the URL of a picture that changed: the cache serves
    // the old one until the URL is evicted, then every item showing it loads
    // it again (and keeps the old picture until the new one is there).
    void evictedPictureIsLoadedAgain()
    {
        LoaderRig rig;
        const QString url = rig.server.url(QStringLiteral("/a.png?evict"));
        velkari::RoundedImage first, second, other;
        first.setSource(url);
        QTRY_COMPARE(first.status(), velkari::RoundedImage::Ready);
        other.setSource(rig.server.url(QStringLiteral("/a.png?other")));
        QTRY_COMPARE(other.status(), velkari::RoundedImage::Ready);
        second.setSource(url);
        QCOMPARE(second.status(), velkari::RoundedImage::Ready); // from the cache
        QCOMPARE(rig.server.requests.size(), 2);

        rig.server.setColor(Qt::blue);
        velkari::RoundedImage stale;
        stale.setSource(url);
        QCOMPARE(shownColor(stale), QColor(Qt::red)); // the fault being mended

        QSignalSpy firstStatus(&first, &velkari::RoundedImage::statusChanged);
        velkari::PictureLoader::shared().evict(url);
        QCOMPARE(shownColor(first), QColor(Qt::red));
        QTRY_COMPARE(shownColor(first), QColor(Qt::blue));
        QTRY_COMPARE(shownColor(second), QColor(Qt::blue));
        QTRY_COMPARE(shownColor(stale), QColor(Qt::blue));
        QCOMPARE(firstStatus.count(), 0); // never blank in between
        QCOMPARE(shownColor(other), QColor(Qt::red));
        velkari::RoundedImage later;
        later.setSource(url);
        QCOMPARE(shownColor(later), QColor(Qt::blue));
        QCOMPARE(rig.server.requests.filter(QStringLiteral("?other ")).size(), 1);
    }
};

QTEST_MAIN(RoundedImageTest)
#include "test_rounded_image.moc"
