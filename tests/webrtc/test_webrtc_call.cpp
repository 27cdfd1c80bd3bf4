// Real calls on loopback: each participant's microphone is a tone of its own
// frequency, so the frequency a renderer measures names whom it hears.
#include "webrtc_fixture.h"

#include <QRegularExpression>

using namespace fixture;

namespace {
// The lines of a description that describe the media, without what differs
// from one connection to the next (ICE, DTLS, names).
QStringList audioLines(const QString &sdp)
{
    QStringList lines;
    for (const QString &line : sdp.split("\r\n"))
        if (line.startsWith("a=rtpmap") || line.startsWith("a=fmtp") || line.startsWith("a=rtcp")
            || line.startsWith("m=") || line.startsWith("a=extmap") || line.startsWith("a=sendrecv"))
            lines.append(line);
    return lines;
}
} // namespace

class WebrtcCallTest : public QObject {
    Q_OBJECT

    ResourceCount baseline_;

private Q_SLOTS:
    void initTestCase() { baseline_ = warmUp(); }

    void directCallCarriesEachSideToTheOther()
    {
        {
            // One side with voice processing, as calls ask first; the other plain.
            Participant a(QStringLiteral("a"), 440, MediaConstraints::processed());
            Participant b(QStringLiteral("b"), 880);
            QVERIFY(a.mic->isProcessed());
            connectPair(a, b);
            AudioRenderer *atA = a.rendererFor("b");
            AudioRenderer *atB = b.rendererFor("a");
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atA, 880) && hears(atB, 440),
                                      qPrintable(describe(atA) + " / " + describe(atB)), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(a.peers["b"]->connectionState(), PeerConnection::ConnectionState::Connected,
                                      5000);
            QCOMPARE(b.peers["a"]->connectionState(), PeerConnection::ConnectionState::Connected);
            QCOMPARE(a.peers["b"]->signalingState(), PeerConnection::SignalingState::Stable);

            // A disabled track sends silence (so the other side tells it from a
            // dead path); the other direction keeps playing.
            a.mic->setEnabled(false);
            QTRY_VERIFY2_WITH_TIMEOUT(silent(atB), qPrintable(describe(atB)), 5000);
            // "Keeps playing" is checked with a grace period: a loaded machine
            // can stall a streaming thread for longer than the meter's window.
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atA, 880), qPrintable(describe(atA)), 5000);
            a.mic->setEnabled(true);
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atB, 440), qPrintable(describe(atB)), 5000);

            // Renderer volume and mute act on that renderer only.
            atB->setVolume(0.0);
            QTRY_VERIFY2_WITH_TIMEOUT(silent(atB), qPrintable(describe(atB)), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(atB->level().receiving, 5000);
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atA, 880), qPrintable(describe(atA)), 5000);
            atB->setVolume(0.5);
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atB, 440), qPrintable(describe(atB)), 5000);
            atB->setMuted(true);
            QTRY_VERIFY_WITH_TIMEOUT(silent(atB), 5000);
            atB->setMuted(false);
            QTRY_VERIFY_WITH_TIMEOUT(hears(atB, 440), 5000);

            // A disabled remote track plays nothing.
            atA->source()->setEnabled(false);
            QTRY_VERIFY_WITH_TIMEOUT(!atA->level().receiving, 5000);
            atA->source()->setEnabled(true);
            QTRY_VERIFY_WITH_TIMEOUT(hears(atA, 880), 5000);

            // Closing stops the audio; the renderer stays and plays nothing.
            b.peers["a"]->close();
            QTRY_VERIFY_WITH_TIMEOUT(!atB->level().receiving, 5000);
        }
        VERIFY_RELEASED(baseline_);
    }

    // libwebrtc refuses an audio line without "opus/48000/2"; webrtcbin
    // describes the line from the codec preferences until the first packet
    // reaches the connection and from that packet's caps afterwards, so both
    // moments must give the same, complete line.
    void descriptionsNameTheWholeCodecBeforeAndAfterTheFirstPacket()
    {
        {
            Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
            const QString ssrc = QString::number(a.mic->ssrc());
            const QStringList offerLines{
                "a=group:BUNDLE audio0",
                "a=rtpmap:111 OPUS/48000/2",
                "a=fmtp:111 minptime=10;useinbandfec=1;sprop-stereo=0;sprop-maxcapturerate=48000",
                "a=rtcp-mux",
                "a=ssrc:" + ssrc + " cname:",
            };
            PeerConnection *early = a.peerFor("b"); // no packet has reached it yet
            const SessionDescription first = velkari::test::runTask(early->createOffer());
            // The same microphone, once its packets flow through a connection.
            PeerConnection *late = a.peerFor("c");
            QTRY_VERIFY_WITH_TIMEOUT(late->hasSendCaps(), 5000);
            const SessionDescription second = velkari::test::runTask(late->createOffer());
            for (const SessionDescription &offer : {first, second}) {
                for (const QString &line : offerLines)
                    QVERIFY2(offer.sdp.contains(line), qPrintable(line + " missing in:\n" + offer.sdp));
                QVERIFY2(!offer.sdp.contains("transport-cc"), qPrintable(offer.sdp));
            }
            QCOMPARE(audioLines(first.sdp), audioLines(second.sdp));

            // The answer keeps the offer's fmtp and names our own stream.
            velkari::test::runTask(early->setLocalDescription(first));
            PeerConnection *answerer = b.peerFor("a");
            velkari::test::runTask(answerer->setRemoteDescription(first));
            const SessionDescription answer = velkari::test::runTask(answerer->createAnswer());
            for (const QString &line :
                 {QStringLiteral("a=rtpmap:111 OPUS/48000/2"), QStringLiteral("a=fmtp:111 minptime=10;useinbandfec=1"),
                  "a=ssrc:" + QString::number(b.mic->ssrc()) + " cname:"})
                QVERIFY2(answer.sdp.contains(line), qPrintable(line + " missing in:\n" + answer.sdp));
        }
        VERIFY_RELEASED(baseline_);
    }

    void earlyCandidatesAreHeldUntilTheRemoteDescription()
    {
        {
            Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
            PeerConnection *pa = a.peerFor("b");
            PeerConnection *pb = b.peerFor("a");
            QList<IceCandidate> fromA;
            QObject::connect(pa, &PeerConnection::iceCandidate, pa, [&](const IceCandidate &c) { fromA.append(c); });
            QObject::connect(pb, &PeerConnection::iceCandidate, pa,
                             [pa](const IceCandidate &c) { pa->addIceCandidate(c); });

            const SessionDescription offer = velkari::test::runTask(pa->createOffer());
            QCOMPARE(offer.type, QStringLiteral("offer"));
            QVERIFY(offer.sdp.contains("m=audio"));
            QVERIFY(!offer.sdp.contains("m=video"));
            QVERIFY(offer.sdp.contains("OPUS", Qt::CaseInsensitive));
            velkari::test::runTask(pa->setLocalDescription(offer));
            bool gathered = false;
            QObject::connect(pa, &PeerConnection::iceGatheringComplete, pa, [&] { gathered = true; });
            QTRY_VERIFY_WITH_TIMEOUT(gathered || fromA.size() >= 2, 10000);
            QVERIFY(!fromA.isEmpty());
            // The mid of every candidate comes from the local description.
            const QString mid = QRegularExpression(QStringLiteral("a=mid:(\\S+)")).match(offer.sdp).captured(1);
            QVERIFY(!mid.isEmpty());
            for (const IceCandidate &c : std::as_const(fromA)) {
                QCOMPARE(c.sdpMid, mid);
                QCOMPARE(c.sdpMLineIndex, 0);
                QVERIFY(c.candidate.startsWith("candidate:"));
            }

            // All of A's candidates reach B before B knows the offer.
            for (const IceCandidate &c : std::as_const(fromA))
                pb->addIceCandidate(c);
            QCOMPARE(pb->heldCandidateCount(), int(fromA.size()));
            velkari::test::runTask(pb->setRemoteDescription(offer));
            QCOMPARE(pb->heldCandidateCount(), 0);
            const SessionDescription answer = velkari::test::runTask(pb->createAnswer());
            QCOMPARE(answer.type, QStringLiteral("answer"));
            velkari::test::runTask(pb->setLocalDescription(answer));
            velkari::test::runTask(pa->setRemoteDescription(answer));

            QTRY_VERIFY2_WITH_TIMEOUT(hears(b.rendererFor("a"), 440), qPrintable(describe(b.rendererFor("a"))), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(hears(a.rendererFor("b"), 880), 10000);
        }
        VERIFY_RELEASED(baseline_);
    }

    void threePeerMeshEveryoneHearsEveryone()
    {
        {
            Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 660), c(QStringLiteral("c"), 990);
            // Joined one after another: B offers to A; C offers to A and B.
            connectPair(b, a);
            connectPair(c, a);
            connectPair(c, b);
            for (Participant *listener : {&a, &b, &c})
                for (Participant *speaker : {&a, &b, &c})
                    if (listener != speaker)
                        QTRY_VERIFY2_WITH_TIMEOUT(
                            hears(listener->rendererFor(speaker->name), speaker->toneHz),
                            qPrintable(listener->name + " hears " + describe(listener->rendererFor(speaker->name))),
                            20000);

            // Volume 0 for B at A silences only B.
            a.rendererFor("b")->setVolume(0.0);
            QTRY_VERIFY_WITH_TIMEOUT(silent(a.rendererFor("b")), 5000);
            QTRY_VERIFY2_WITH_TIMEOUT(hears(a.rendererFor("c"), 990), qPrintable(describe(a.rendererFor("c"))), 5000);
            QTRY_VERIFY2_WITH_TIMEOUT(hears(c.rendererFor("b"), 660), qPrintable(describe(c.rendererFor("b"))), 5000);

            // C leaves: A and B keep hearing each other.
            c.peers.clear();
            a.peers.erase("c");
            b.peers.erase("c");
            QTRY_VERIFY_WITH_TIMEOUT(!b.rendererFor("c")->level().receiving, 5000);
            a.rendererFor("b")->setVolume(1.0);
            QTRY_VERIFY_WITH_TIMEOUT(hears(a.rendererFor("b"), 660), 5000);
            QTRY_VERIFY2_WITH_TIMEOUT(hears(b.rendererFor("a"), 440), qPrintable(describe(b.rendererFor("a"))), 5000);
        }
        VERIFY_RELEASED(baseline_);
    }
};

QTEST_GUILESS_MAIN(WebrtcCallTest)
#include "test_webrtc_call.moc"
