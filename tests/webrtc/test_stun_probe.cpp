// Which STUN servers answer, against a real STUN server (coturn) on loopback,
// a port where nobody listens and a responder that answers with junk.
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include "task_runner.h"
#include "webrtc/peer_connection_config.h"
#include "webrtc/stun_probe.h"

using namespace velkari;
using namespace std::chrono_literals;

namespace {
// Binding to port 0 lets the system pick an unused port. The socket closes when the function
// returns, so the number comes back with nothing bound to it: ready for coturn to take, or to
// stand for a server that stays silent.
quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}
} // namespace

// The three URLs are filled in once by initTestCase and shared by the ranking rows, which name
// them "live", "silent" and "junk". The address rows only parse text and need none of the servers.
class TestStunProbe : public QObject {
    Q_OBJECT

    QProcess m_coturn;
    QString m_live;
    QString m_silent;
    QString m_junk;
    // A member, so that its port stays bound and its replies keep coming for as long as the tests
    // run.
    QUdpSocket m_junkServer;

private slots:
    void initTestCase()
    {
        const quint16 port = freeUdpPort();
        // The port goes into the pid file's name too, so runs on different ports do not share one
        // file.
        m_coturn.start(QStringLiteral("turnserver"),
                       {"-n", "--stun-only", "--no-cli", "--no-tls", "--no-dtls", "-L", "127.0.0.1", "-p",
                        QString::number(port), "--log-file", "stdout", "--simple-log", "--pidfile",
                        QDir::temp().filePath(QStringLiteral("velkari-stun-%1.pid").arg(port))});
        QVERIFY2(m_coturn.waitForStarted(), "turnserver (coturn) is not installed: run scripts/setup");
        m_live = QStringLiteral("stun:127.0.0.1:%1").arg(port);
        m_silent = QStringLiteral("stun:127.0.0.1:%1").arg(freeUdpPort());
        QVERIFY(m_junkServer.bind(QHostAddress::LocalHost, 0));
        m_junk = QStringLiteral("stun:127.0.0.1:%1").arg(m_junkServer.localPort());
        // Served by this thread's event loop. The loop drains the queue because readyRead is not
        // emitted again while a datagram is left unread.
        connect(&m_junkServer, &QUdpSocket::readyRead, this, [this] {
            while (m_junkServer.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray packet(int(m_junkServer.pendingDatagramSize()), '\0');
                m_junkServer.readDatagram(packet.data(), packet.size(), &from, &port);
                // A success type with the right cookie but another transaction, then plain junk.
                QByteArray forged = packet;
                forged[0] = 0x01;
                forged[1] = 0x01;
                // Byte 19 is the last of the transaction id in the 20-byte STUN header. XOR with a
                // non-zero value always changes it, while the cookie copied from the request stays
                // intact.
                forged[19] = char(forged[19] ^ 0x5a);
                m_junkServer.writeDatagram(forged, from, port);
                m_junkServer.writeDatagram(QByteArray("not stun"), from, port);
            }
        });
        // coturn listens a moment after it starts: wait until it answers.
        QTRY_VERIFY_WITH_TIMEOUT(answers(m_live), 10000);
    }

    void cleanupTestCase()
    {
        m_coturn.terminate();
        // Gives coturn up to five seconds to exit by itself; the QProcess destructor would kill it
        // if it were still running.
        m_coturn.waitForFinished(5000);
    }

    void ranking_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("ranked");
        QTest::newRow("second answers") << QStringList{"silent", "live"} << QStringList{"live", "silent"};
        QTest::newRow("first answers") << QStringList{"live", "silent"} << QStringList{"live", "silent"};
        // Both sides keep their given order. If the forged reply counted as an answer, "junk"
        // would move ahead of "silent" and this row would fail.
        QTest::newRow("none answers: order kept") << QStringList{"silent", "junk"} << QStringList{"silent", "junk"};
        QTest::newRow("junk is no answer") << QStringList{"junk", "live"} << QStringList{"live", "junk"};
        QTest::newRow("unknown name") << QStringList{"stun:no-such-host.invalid:3478", "live"}
                                      << QStringList{"live", "stun:no-such-host.invalid:3478"};
        QTest::newRow("not stun") << QStringList{"turn:127.0.0.1:3478", "live"}
                                  << QStringList{"live", "turn:127.0.0.1:3478"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }

    void ranking()
    {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, ranked);
        // Ports differ from run to run, so the rows hold short names. The same mapping is applied
        // to input and expectation, and text that is no short name, such as the turn: URL, passes
        // through unchanged.
        const auto resolve = [this](QStringList list) {
            for (QString &url : list)
                url = url == "live" ? m_live : url == "silent" ? m_silent : url == "junk" ? m_junk : url;
            return list;
        };
        QCOMPARE(test::runTask(webrtc::StunProbe::rank(resolve(urls), 600ms), 5s), resolve(ranked));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "stun:stun.example:19302"
                               << "stun.example" << 19302;
        QTest::newRow("slashes") << "stun://stun.example:1"
                                 << "stun.example" << 1;
        QTest::newRow("default port") << "stun:stun.example"
                                      << "stun.example" << 3478;
        QTest::newRow("query dropped") << "stun:s.example:5?transport=udp"
                                       << "s.example" << 5;
        QTest::newRow("ipv6") << "stun:[::1]:3478"
                              << "[::1]" << 3478;
        // An empty host marks a URL that must be refused; the 0 beside it is never compared. Here
        // 70000 is above 65535, the largest port.
        QTest::newRow("port too big") << "stun:s.example:70000"
                                      << "" << 0;
        QTest::newRow("port junk") << "stun:s.example:x"
                                   << "" << 0;
        QTest::newRow("user part") << "stun:u@s.example:1"
                                   << "" << 0;
        QTest::newRow("turn") << "turn:s.example:1"
                              << "" << 0;
    }

    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<webrtc::StunAddress> address = webrtc::stunAddress(url);
        // Checked first, so a refused URL ends here and host and port are compared only when there
        // is an address.
        QCOMPARE(address.has_value(), !host.isEmpty());
        if (address) {
            QCOMPARE(address->host, host);
            QCOMPARE(int(address->port), port);
        }
    }

private:
    // Ranked first beside a server that never answers: it answered.
    bool answers(const QString &url)
    {
        // The silent server goes first on purpose: with no answer the order is kept and `url`
        // stays second, so finding it first proves that it replied. m_silent must therefore be set
        // before the first call.
        const QStringList ranked = test::runTask(webrtc::StunProbe::rank({m_silent, url}, 300ms), 5s);
        return ranked.value(0) == url;
    }
};

QTEST_GUILESS_MAIN(TestStunProbe)
#include "test_stun_probe.moc"
