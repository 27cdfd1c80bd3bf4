// What the engine refuses, and that a refusal leaves nothing running.
#include "webrtc_fixture.h"

#include <QRegularExpression>

using namespace fixture;

namespace {
// Gives the engine input or calls it must turn down, expects an EngineError, and then looks at
// what is left: the signalling state, the held candidates, the live pipelines, the threads and the
// file descriptors. The fixture supplies participants with test tones and the resource counts. A
// baseline taken after one complete warm-up call is shared by the tests, and one of them may
// replace it, so their order matters. Failures inside coroutines surface through runTask, while
// calls that return no task throw directly.
const char *kNoMedia = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n";
// An audio line without ICE credentials or a DTLS fingerprint.
const char *kBareAudio = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                         "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\na=sendrecv\r\n"
                         "a=rtpmap:111 OPUS/48000/2\r\n";

// Returns the first mid in the description. The match stops at white space, so the carriage return
// is left out; a text without a mid line gives an empty string.
QString midOf(const QString &sdp)
{
    return QRegularExpression(QStringLiteral("a=mid:(\\S+)")).match(sdp).captured(1);
}
} // namespace

// Qt Test runs the slots in the order they are declared, on one object, so a baseline_ set in one
// test is what the later ones compare with.
class WebrtcFailuresTest : public QObject {
    Q_OBJECT

    ResourceCount baseline_;

private Q_SLOTS:
    // Must come before the first comparison: the warm-up loads what stays in the process for good,
    // which would otherwise look like a leak in the first test.
    void initTestCase() { baseline_ = warmUp(); }

    void missingMicrophoneFailsAtOnceAndLeavesNothingOpen_data()
    {
        QTest::addColumn<AudioConfig::Source>("source");
        QTest::addColumn<bool>("processed");
        // The system device row stays last, because it may replace the baseline that the two rows
        // before it are compared with.
        QTest::newRow("plain") << AudioConfig::Source::Missing << false;
        QTest::newRow("processed") << AudioConfig::Source::Missing << true;
        // CI machines have no capture device: the default source must fail the same way.
        QTest::newRow("system device") << AudioConfig::Source::System << true;
    }
    void missingMicrophoneFailsAtOnceAndLeavesNothingOpen()
    {
        QFETCH(AudioConfig::Source, source);
        QFETCH(bool, processed);
        AudioConfig config;
        config.source = source;
        config.sink = AudioConfig::Sink::Measure;
        // The device set and the stream live inside the lambda, so both are gone when it returns
        // and whatever is counted afterwards was left behind. An empty string means the microphone
        // opened, otherwise it is the error text.
        const auto attempt = [&]() -> QString {
            MediaDevices devices(config);
            try {
                auto mic = velkari::test::runTask(
                    devices.getUserMedia(processed ? MediaConstraints::processed() : MediaConstraints::plain()), 10s);
                return {};
            } catch (const EngineError &error) {
                return error.message();
            }
        };
        const QString error = attempt();
        // Opening is acceptable for the system source alone. If the missing source opens, the
        // empty text reaches the next check and fails there.
        if (source == AudioConfig::Source::System && error.isEmpty())
            QSKIP("this machine has a microphone");
        QVERIFY2(error.contains("microphone could not be opened"), qPrintable("opened, or: " + error));
        // Compared at once, without waiting: a failed open must have removed its pipeline by the
        // time the error arrives.
        QCOMPARE(MediaDevices::livePipelineCount(), 0);
        if (source == AudioConfig::Source::System) {
            // Without a sound server autoaudiosrc picks openalsrc, whose failed
            // open leaves an OpenAL thread and a pipe behind in the process
            // (outside this engine): only the pipelines are checked here.
            VERIFY_RELEASED_SETTLE();
            // Takes what the audio library left behind into the baseline; compared with the old
            // one, the later tests and cleanupTestCase would fail. The early return skips the
            // strict comparison for the same reason.
            baseline_ = ResourceCount::now();
            return;
        }
        VERIFY_RELEASED(baseline_);
    }

    void videoIsRefused()
    {
        MediaDevices devices(AudioConfig::testTone(440));
        MediaConstraints constraints;
        constraints.video = true;
        QVERIFY_THROWS_EXCEPTION(EngineError, velkari::test::runTask(devices.getUserMedia(constraints)));
        QCOMPARE(MediaDevices::livePipelineCount(), 0);
    }

    void badRemoteDescriptionIsRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sdp");
        // The rows go from text that is no SDP at all to SDP that parses but cannot be used: no
        // media line, no ICE credentials, or a type that does not fit the state.
        QTest::newRow("empty") << "offer"
                               << "";
        QTest::newRow("not sdp") << "offer"
                                 << "hello, this is not a session description";
        QTest::newRow("json") << "offer"
                              << R"({"type":"offer","sdp":"v=0"})";
        QTest::newRow("no media line") << "offer" << kNoMedia;
        QTest::newRow("unknown type") << "bogus" << kBareAudio;
        QTest::newRow("no ice credentials") << "offer" << kBareAudio;
        // An answer is valid only after an own offer; a new connection is Stable and has none
        // pending.
        QTest::newRow("answer while stable") << "answer" << kBareAudio;
    }
    void badRemoteDescriptionIsRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, sdp);
        MediaDevices devices(AudioConfig::testTone(440));
        auto peer = devices.createPeerConnection(loopbackConfig());
        QVERIFY_THROWS_EXCEPTION(EngineError, velkari::test::runTask(peer->setRemoteDescription({type, sdp})));
        // A refused description must leave no trace: it does not count as set, and the state is
        // still that of a new connection.
        QVERIFY(!peer->hasRemoteDescription());
        QCOMPARE(peer->signalingState(), PeerConnection::SignalingState::Stable);
    }

    // What offer-collision recovery relies on.
    void remoteOfferWhileOwnOfferIsPendingFails()
    {
        Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
        PeerConnection *pa = a.peerFor("b");
        PeerConnection *pb = b.peerFor("a");
        // The two connections are never wired with exchangeCandidates, because this test is about
        // descriptions alone. Both sides make an offer and set it locally, which is the collision.
        const SessionDescription offerA = velkari::test::runTask(pa->createOffer());
        velkari::test::runTask(pa->setLocalDescription(offerA));
        const SessionDescription offerB = velkari::test::runTask(pb->createOffer());
        velkari::test::runTask(pb->setLocalDescription(offerB));
        QCOMPARE(pa->signalingState(), PeerConnection::SignalingState::HaveLocalOffer);
        QVERIFY_THROWS_EXCEPTION(EngineError, velkari::test::runTask(pa->setRemoteDescription(offerB)));

        // A fresh connection takes the same offer.
        auto fresh = a.devices->createPeerConnection(loopbackConfig());
        // This connection does not come from peerFor, so the track is added by hand. The
        // microphone is already in use by the first connection, and one stream may feed several.
        fresh->addTrack(a.mic.get());
        velkari::test::runTask(fresh->setRemoteDescription(offerB));
        QCOMPARE(fresh->signalingState(), PeerConnection::SignalingState::HaveRemoteOffer);
        QCOMPARE(velkari::test::runTask(fresh->createAnswer()).type, QStringLiteral("answer"));
    }

    void answerWithoutOfferFails()
    {
        MediaDevices devices(AudioConfig::testTone(440));
        auto peer = devices.createPeerConnection(loopbackConfig());
        // There is no remote offer to answer, so the call has to fail instead of waiting for one.
        QVERIFY_THROWS_EXCEPTION(EngineError, velkari::test::runTask(peer->createAnswer()));
    }

    void badCandidatesAreRefused()
    {
        Participant a(QStringLiteral("a"), 440);
        PeerConnection *peer = a.peerFor("b");
        // No remote description is set yet, so candidates would be held for later. A malformed one
        // is refused right away all the same.
        QVERIFY_THROWS_EXCEPTION(EngineError, peer->addIceCandidate({"not a candidate", "0", 0}));
        peer->addIceCandidate({"", {}, 0}); // end of candidates: nothing to do
        // Zero shows that neither the malformed candidate nor the end marker was put in the queue.
        QCOMPARE(peer->heldCandidateCount(), 0);

        // Once the remote description is known, a candidate must name one of its lines.
        Participant b(QStringLiteral("b"), 880);
        PeerConnection *other = b.peerFor("a");
        const SessionDescription offer = velkari::test::runTask(other->createOffer());
        velkari::test::runTask(other->setLocalDescription(offer));
        velkari::test::runTask(peer->setRemoteDescription(offer));
        // The mid is left empty, so the index has to name the line, and the offer has no line with
        // index 5.
        const IceCandidate line{"candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host", {}, 5};
        QVERIFY_THROWS_EXCEPTION(EngineError, peer->addIceCandidate(line));
        // The same candidate text with index 0 is accepted, which shows that it was the index that
        // was refused above.
        peer->addIceCandidate({line.candidate, {}, 0});
        const QString mid = midOf(offer.sdp);
        // Index 7 alone would fail like 5 did. The "a=" in front, as in an SDP attribute line, is
        // accepted too.
        peer->addIceCandidate({"a=" + line.candidate, mid, 7}); // the mid wins over the index
    }

    // A host name other than "<name>.local" never reaches the resolver nor the
    // engine (the .local case is in the Chromium test, where a lookup cannot
    // leave the machine).
    void namedHostsOtherThanLocalAreDropped()
    {
        // A message handler is a plain function pointer, so the lambda cannot capture a local
        // list; a static one needs no capture.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
                  if (QLatin1String(context.category) == QLatin1String("velkari.webrtc"))
                      lines.append(message);
              });
        Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
        PeerConnection *peer = a.peerFor("b");
        PeerConnection *other = b.peerFor("a");
        const SessionDescription offer = velkari::test::runTask(other->createOffer());
        velkari::test::runTask(other->setLocalDescription(offer));
        velkari::test::runTask(peer->setRemoteDescription(offer));
        const QString mid = midOf(offer.sdp);
        // Too few fields: this is malformed and throws. The next candidate is well formed but has
        // a host name for an address, and is dropped with a log line instead of an error.
        QVERIFY_THROWS_EXCEPTION(EngineError, peer->addIceCandidate({"candidate:1 1 UDP 2015363327 host", mid, 0}));
        peer->addIceCandidate({"candidate:1 1 udp 2122260223 peer.example.invalid 54321 typ host", mid, 0});
        qInstallMessageHandler(previous);
        QCOMPARE(lines.filter("candidate dropped").size(), 1);
        QVERIFY(lines.filter("candidate dropped").first().contains("peer.example.invalid"));
    }

    void closedConnectionRefusesWorkAndEndsWaits()
    {
        Participant a(QStringLiteral("a"), 440);
        PeerConnection *peer = a.peerFor("b");
        // Closed while an offer is being made: the wait ends with an error, it does not hang.
        auto offer = peer->createOffer();
        // QCoro starts a task when it is called, so the offer is already under way when close()
        // runs.
        peer->close();
        QVERIFY_THROWS_EXCEPTION(EngineError, velkari::test::runTask(std::move(offer), 5s));
        QVERIFY(peer->isClosed());
        QCOMPARE(peer->connectionState(), PeerConnection::ConnectionState::Closed);
        QVERIFY_THROWS_EXCEPTION(EngineError, peer->addTrack(a.mic.get()));
        QVERIFY_THROWS_EXCEPTION(EngineError, velkari::test::runTask(peer->createOffer()));
        QVERIFY_THROWS_EXCEPTION(EngineError,
                                 peer->addIceCandidate({"candidate:1 1 UDP 1 127.0.0.1 1 typ host", "0", 0}));
        // Closing a second time must do nothing and must not throw.
        peer->close();

        // A stopped microphone cannot be sent.
        a.mic->stop();
        QVERIFY(a.mic->isStopped());
        // A new, open connection, so that the refusal can only come from the stopped microphone.
        auto second = a.devices->createPeerConnection(loopbackConfig());
        QVERIFY_THROWS_EXCEPTION(EngineError, second->addTrack(a.mic.get()));
    }

    // Engine callbacks that are still on their way must not reach a destroyed object.
    void destroyedWhileEngineIsBusy()
    {
        {
            Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
            connectPair(a, b); // candidates and audio are flowing now
            // One side disappears while the other is still sending to it.
            a.peers.clear();
            a.renderers.clear();
            PeerConnection *pb = b.peers.at("a").get();
            auto offer = velkari::test::runTask(pb->createOffer());
            velkari::test::runTask(pb->setLocalDescription(offer)); // gathering starts again
            b.peers.clear();
            // Runs the event loop for 300 ms, so that callbacks queued before the destruction are
            // delivered here and would show if they touched a destroyed object.
            QTest::qWait(300);

            // The device set may go while the microphone opens: the stream does not need it.
            auto devices = std::make_unique<MediaDevices>(AudioConfig::testTone(440));
            auto opening = devices->getUserMedia(MediaConstraints::processed());
            devices.reset();
            auto mic = velkari::test::runTask(std::move(opening), 10s);
            QVERIFY(!mic->isStopped());
        }
        VERIFY_RELEASED(baseline_);
    }

    void planBIsRefused()
    {
        MediaDevices devices(AudioConfig::testTone(440));
        PeerConnectionConfig config = loopbackConfig();
        // Reading a map accepts "plan-b", as the configuration test shows; the refusal comes when
        // a connection is created, and directly, without a task.
        config.sdpSemantics = QStringLiteral("plan-b");
        QVERIFY_THROWS_EXCEPTION(EngineError, devices.createPeerConnection(config));
        QCOMPARE(MediaDevices::livePipelineCount(), 0);
    }

    // Catches what was left by the tests that make no comparison of their own.
    void cleanupTestCase() { VERIFY_RELEASED(baseline_); }
};

QTEST_GUILESS_MAIN(WebrtcFailuresTest)
#include "test_webrtc_failures.moc"
