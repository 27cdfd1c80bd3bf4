// Reading the configuration maps a call hands to the engine.
#include "webrtc/media_constraints.h"
#include "webrtc/peer_connection_config.h"
#include "webrtc/session_description.h"

#include <QTest>

using namespace velkari::webrtc;

class WebrtcConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stunServerForWebrtcbin_data()
    {
        QTest::addColumn<QVariantList>("servers");
        QTest::addColumn<QString>("expected");
        const auto server = [](const QVariant &urls) { return QVariant(QVariantMap{{"urls", urls}}); };
        QTest::newRow("two servers: first one")
            << QVariantList{server("stun:stun1.example.net:19302"), server("stun:stun2.example.net:19302")}
            << "stun://stun1.example.net:19302";
        QTest::newRow("list of urls") << QVariantList{server(QStringList{"stun:a.example:19302", "stun:b.example:1"})}
                                      << "stun://a.example:19302";
        QTest::newRow("default port") << QVariantList{server("stun:stun.example.net")}
                                      << "stun://stun.example.net:3478";
        QTest::newRow("turn skipped") << QVariantList{server("turn:relay.example:3478"), server("stun:s.example:19302")}
                                      << "stun://s.example:19302";
        QTest::newRow("garbage skipped") << QVariantList{server("stun:"), server("stun:x@y/z"), server(42)} << "";
        QTest::newRow("none") << QVariantList{} << "";
    }
    void stunServerForWebrtcbin()
    {
        QFETCH(QVariantList, servers);
        QFETCH(QString, expected);
        const auto config = PeerConnectionConfig::fromMap({{"iceServers", servers}, {"sdpSemantics", "unified-plan"}});
        QCOMPARE(config.webrtcbinStunServer(), expected);
        QCOMPARE(config.sdpSemantics, QStringLiteral("unified-plan"));
    }

    void constraintsFromMap_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("processing");
        QTest::addColumn<bool>("video");
        QTest::newRow("processed") << QVariantMap{{"audio",
                                                   QVariantMap{{"echoCancellation", true},
                                                               {"noiseSuppression", true},
                                                               {"autoGainControl", true}}},
                                                  {"video", false}}
                                   << true << true << false;
        QTest::newRow("plain") << QVariantMap{{"audio", true}, {"video", false}} << true << false << false;
        QTest::newRow("empty means audio") << QVariantMap{} << true << false << false;
        QTest::newRow("video") << QVariantMap{{"audio", true}, {"video", true}} << true << false << true;
    }
    void constraintsFromMap()
    {
        QFETCH(QVariantMap, map);
        QFETCH(bool, audio);
        QFETCH(bool, processing);
        QFETCH(bool, video);
        const MediaConstraints c = MediaConstraints::fromMap(map);
        QCOMPARE(c.audio, audio);
        QCOMPARE(c.wantsProcessing(), processing);
        QCOMPARE(c.video, video);
    }

    void offerOptionsFromMap()
    {
        const auto o = OfferOptions::fromMap({{"offerToReceiveAudio", true}, {"offerToReceiveVideo", false}});
        QVERIFY(o.offerToReceiveAudio);
        QVERIFY(!o.offerToReceiveVideo);
    }
};

QTEST_GUILESS_MAIN(WebrtcConfigTest)
#include "test_webrtc_config.moc"
