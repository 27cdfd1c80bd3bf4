// Reading the configuration maps a call hands to the engine, and the checks
// and repairs made on descriptions.
#include "webrtc/detail/sdp_util.h"
#include "webrtc/media_constraints.h"
#include "webrtc/peer_connection_config.h"
#include "webrtc/session_description.h"

#include <QTest>

using namespace velkari::webrtc;

// Feeds configuration maps and hand-written SDP text to the parsing helpers and compares what
// comes back; no connection, pipeline or device is created. Except for the offer options, each
// test is a pair: Qt Test calls the function ending in _data first to fill a table, then runs its
// partner once per row. The partner fetches the columns by name, so names and types must agree
// between the two. The tests share no state and can run in any order.
class WebrtcConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stunServerForWebrtcbin_data()
    {
        QTest::addColumn<QVariantList>("servers");
        QTest::addColumn<QString>("expected");
        // Takes a QVariant so that one helper can build an entry from a string, a list of strings
        // or, for the garbage row, a number.
        const auto server = [](const QVariant &urls) { return QVariant(QVariantMap{{"urls", urls}}); };
        QTest::newRow("two servers: first one")
            << QVariantList{server("stun:stun1.example.net:19302"), server("stun:stun2.example.net:19302")}
            << "stun://stun1.example.net:19302";
        // Here the choice is made inside one server entry: its first URL wins, and the second,
        // with port 1, must not appear.
        QTest::newRow("list of urls") << QVariantList{server(QStringList{"stun:a.example:19302", "stun:b.example:1"})}
                                      << "stun://a.example:19302";
        // 3478 is the standard STUN port, filled in when the URL names none.
        QTest::newRow("default port") << QVariantList{server("stun:stun.example.net")}
                                      << "stun://stun.example.net:3478";
        // A TURN entry in front must not end the search: the second entry supplies the result.
        QTest::newRow("turn skipped") << QVariantList{server("turn:relay.example:3478"), server("stun:s.example:19302")}
                                      << "stun://s.example:19302";
        // An empty host, a URL with user and path parts, and a value that is no string are each
        // passed over. With nothing left the result is an empty string, not an exception.
        QTest::newRow("garbage skipped") << QVariantList{server("stun:"), server("stun:x@y/z"), server(42)} << "";
        QTest::newRow("none") << QVariantList{} << "";
    }
    void stunServerForWebrtcbin()
    {
        QFETCH(QVariantList, servers);
        QFETCH(QString, expected);
        const auto config = PeerConnectionConfig::fromMap({{"iceServers", servers}});
        QCOMPARE(config.webrtcbinStunServer(), expected);
    }

    // Values other than the defaults, so that a field that is not read shows.
    void semanticsAndBundleFromMap_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("semantics");
        // The policy travels as an int, so the enum needs no support from the test library for
        // storing or printing it.
        QTest::addColumn<int>("bundle");
        QTest::newRow("defaults") << QVariantMap{} << "unified-plan"
                                  << int(PeerConnectionConfig::BundlePolicy::MaxBundle);
        QTest::newRow("plan-b, balanced") << QVariantMap{{"sdpSemantics", "plan-b"}, {"bundlePolicy", "balanced"}}
                                          << "plan-b" << int(PeerConnectionConfig::BundlePolicy::Balanced);
        QTest::newRow("max-compat") << QVariantMap{{"bundlePolicy", "max-compat"}} << "unified-plan"
                                    << int(PeerConnectionConfig::BundlePolicy::MaxCompat);
        // An unknown policy name is not an error: it gives MaxBundle, the same as a map without
        // the key.
        QTest::newRow("unknown policy") << QVariantMap{{"bundlePolicy", "sometimes"}} << "unified-plan"
                                        << int(PeerConnectionConfig::BundlePolicy::MaxBundle);
    }
    void semanticsAndBundleFromMap()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QString, semantics);
        QFETCH(int, bundle);
        const auto config = PeerConnectionConfig::fromMap(map);
        QCOMPARE(config.sdpSemantics, semantics);
        QCOMPARE(int(config.bundlePolicy), bundle);
    }

    void constraintsFromMap_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("processing");
        QTest::addColumn<bool>("video");
        // The processing switches sit inside the audio entry. A map in that place also counts as
        // asking for audio, hence true in both columns.
        QTest::newRow("processed") << QVariantMap{{"audio",
                                                   QVariantMap{{"echoCancellation", true},
                                                               {"noiseSuppression", true},
                                                               {"autoGainControl", true}}},
                                                  {"video", false}}
                                   << true << true << false;
        // A bare true asks for audio but not for processing; the switches have to be named to turn
        // it on.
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

    void descriptionChecks_data()
    {
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<bool>("refusesAudio");
        QTest::addColumn<QString>("repaired"); // withoutUnmatchedFeedback
        // Rows are glued together from these pieces. The repaired text is compared exactly, so
        // line endings and the order of lines must survive the repair.
        const QString head = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n";
        const QString audio = "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n";
        const QString feedback = "a=rtcp-fb:111 transport-cc\r\n";
        const QString twcc = "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n";
        const QString video = "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n";
        // Feedback of type transport-cc relies on the transport-wide numbering extension. Without
        // the matching extmap line the feedback line goes, and the rest stays as it was.
        QTest::newRow("feedback without its extension") << head + audio + feedback << false << head + audio;
        QTest::newRow("feedback with its extension")
            << head + audio + twcc + feedback << false << head + audio + twcc + feedback;
        // The extension belongs to the media section it stands in. Here it follows the video line,
        // so the audio section still has none and loses its feedback line.
        QTest::newRow("extension of another line does not count")
            << head + video + twcc + audio + feedback << false << head + video + twcc + audio;
        QString refused = audio;
        // Port 0 in a media line is how SDP rejects that medium. The change is made on a copy
        // because later rows need the accepted audio line.
        refused.replace("m=audio 9", "m=audio 0");
        QTest::newRow("audio rejected") << head + refused << true << head + refused;
        // No audio line at all counts as a refusal, just like one with port 0.
        QTest::newRow("video only") << head + video << true << head + video;
        // One accepted audio line is enough, even when a rejected one comes before it.
        QTest::newRow("one audio line of two kept") << head + refused + audio << false << head + refused + audio;
    }
    void descriptionChecks()
    {
        QFETCH(QString, sdp);
        QFETCH(bool, refusesAudio);
        QFETCH(QString, repaired);
        // Both helpers run on each row, so the rows about refusal also show that the repair leaves
        // a description without stray feedback unchanged.
        QCOMPARE(detail::refusesAudio(sdp), refusesAudio);
        QCOMPARE(detail::withoutUnmatchedFeedback(sdp), repaired);
    }

    void offerOptionsFromMap()
    {
        // The opposite of the defaults, then the defaults for an empty map.
        const auto o = OfferOptions::fromMap({{"offerToReceiveAudio", false}, {"offerToReceiveVideo", true}});
        QVERIFY(!o.offerToReceiveAudio);
        QVERIFY(o.offerToReceiveVideo);
        const auto d = OfferOptions::fromMap({});
        QVERIFY(d.offerToReceiveAudio);
        QVERIFY(!d.offerToReceiveVideo);
    }
};

QTEST_GUILESS_MAIN(WebrtcConfigTest)
#include "test_webrtc_config.moc"
