// Our RTP as it leaves for the network: from its first packet on, to every
// peer, each packet follows the one before by one sequence number and one
// frame of timestamp. A packet held back while the connection is set up and
// sent late makes the peer conceal everything in between (seconds of
// garbled audio at the start of a call).
#include "rtp_wire_trace.h"
#include "webrtc_fixture.h"

#include <QCoroTimer>
#include <set>

using namespace fixture;

namespace {
// The answer reaches the offerer this late: the set-up of a call on a slow
// path, while the microphone already runs.
QCoro::Task<void> negotiateSlowly(PeerConnection *offerer, PeerConnection *answerer, std::chrono::milliseconds delay)
{
    const SessionDescription offer = co_await offerer->createOffer();
    co_await offerer->setLocalDescription(offer);
    co_await answerer->setRemoteDescription(offer);
    const SessionDescription answer = co_await answerer->createAnswer();
    co_await answerer->setLocalDescription(answer);
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(delay);
    co_await wait;
    co_await offerer->setRemoteDescription(answer);
}

// The first packets one connection sent, or why they do not step evenly.
QString unevenStep(const std::vector<RtpHeader> &packets, size_t count)
{
    if (packets.size() < count)
        return QStringLiteral("only %1 packets sent").arg(packets.size());
    // 20-ms Opus frames at the 48-kHz RTP clock.
    constexpr quint32 kFrame = 960;
    for (size_t i = 1; i < count; ++i) {
        const quint16 seqStep = quint16(packets[i].seq - packets[i - 1].seq);
        const quint32 timeStep = packets[i].timestamp - packets[i - 1].timestamp;
        if (seqStep != 1 || timeStep != kFrame)
            return QStringLiteral("packet %1 follows %2 by %3 in sequence and %4 in timestamp")
                .arg(i)
                .arg(i - 1)
                .arg(seqStep)
                .arg(timeStep);
    }
    return {};
}

// The packets of `ssrc` sent by the one pipeline that has not been seen before.
std::vector<RtpHeader> newConnection(quint32 ssrc, const std::set<QString> &known, size_t count)
{
    for (const auto &[pipeline, packets] : RtpWireTrace::instance().sentBy(ssrc))
        if (!known.count(pipeline) && packets.size() >= count)
            return packets;
    return {};
}

std::set<QString> pipelinesOf(quint32 ssrc)
{
    std::set<QString> names;
    for (const auto &[pipeline, packets] : RtpWireTrace::instance().sentBy(ssrc))
        names.insert(pipeline);
    return names;
}
} // namespace

class RtpWireTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RtpWireTrace::instance(); }

    void firstPacketsStepEvenly_data()
    {
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<bool>("lateJoin");
        QTest::newRow("quick answer") << 0 << false;
        QTest::newRow("answer 600 ms late") << 600 << false;
        // A third one joins a call that has run a while: its first packet is
        // as current as the first one of the call was.
        QTest::newRow("late join, answer 600 ms late") << 600 << true;
    }
    void firstPacketsStepEvenly()
    {
        QFETCH(int, answerDelayMs);
        QFETCH(bool, lateJoin);
        constexpr size_t kPackets = 25; // half a second
        Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
        const quint32 ssrc = a.mic->ssrc();
        RtpWireTrace::instance().clear();
        std::set<QString> known;
        if (lateJoin) {
            connectPair(a, b);
            QTRY_VERIFY_WITH_TIMEOUT(hears(b.rendererFor("a"), 440), 20000);
            known = pipelinesOf(ssrc);
            QCOMPARE(known.size(), size_t(1));
        }
        Participant c(QStringLiteral("c"), 660);
        Participant &to = lateJoin ? c : b;
        PeerConnection *sender = a.peerFor(to.name);
        PeerConnection *receiver = to.peerFor(a.name);
        exchangeCandidates(sender, receiver);
        velkari::test::runTask(negotiateSlowly(sender, receiver, std::chrono::milliseconds(answerDelayMs)), 20s);
        QTRY_VERIFY_WITH_TIMEOUT(hears(to.rendererFor(a.name), 440), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(newConnection(ssrc, known, kPackets).size() >= kPackets, 10000);
        const std::vector<RtpHeader> sent = newConnection(ssrc, known, kPackets);
        const QString uneven = unevenStep(sent, kPackets);
        QVERIFY2(uneven.isEmpty(), qPrintable(uneven));
    }
};

QTEST_GUILESS_MAIN(RtpWireTest)
#include "test_rtp_wire.moc"
