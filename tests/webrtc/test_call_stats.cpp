// The figures a call gives the command-line client and the debug log: the
// played output's slots, and a real loopback call's connection figures.
#include "webrtc/call_stats.h"
#include "webrtc/detail/playback_meter.h"
#include "webrtc_fixture.h"

#include <vector>

using namespace fixture;
using velkari::webrtc::detail::PlaybackMeter;

namespace {
// `pattern` in 10-ms slots: 'a' a slot of tone, '.' one of silence, '-' one
// barely above the floor of silence (-60 dBFS) that still counts as silent.
std::vector<qint16> samplesOf(const QString &pattern)
{
    std::vector<qint16> samples;
    for (QChar c : pattern)
        for (int i = 0; i < 480; ++i) {
            const double amplitude = c == u'a' ? 8000 : c == u'-' ? 32 : 0;
            samples.push_back(qint16(amplitude * std::sin(2 * M_PI * 440 * i / 48000.0)));
        }
    return samples;
}
} // namespace

class CallStatsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playbackCountsSlotsFromTheFirstSound_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("chunk"); // samples per buffer handed to the meter
        QTest::addColumn<quint64>("slots");
        QTest::addColumn<quint64>("withAudio");
        QTest::addColumn<quint64>("longestSilence");
        QTest::newRow("nothing played yet") << "...." << 480 << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("silence before the first sound is not counted")
            << "..aaa" << 480 << quint64(3) << quint64(3) << quint64(0);
        QTest::newRow("holes, the longest wins") << "aa.aa...a-a" << 480 << quint64(11) << quint64(6) << quint64(3);
        // Buffers that do not fall on slot boundaries count the same.
        QTest::newRow("odd buffer sizes") << "aa.aa...a-a" << 333 << quint64(11) << quint64(6) << quint64(3);
        QTest::newRow("a trailing silence") << "a...." << 960 << quint64(5) << quint64(1) << quint64(4);
    }
    void playbackCountsSlotsFromTheFirstSound()
    {
        QFETCH(QString, pattern);
        QFETCH(int, chunk);
        PlaybackMeter meter;
        const std::vector<qint16> samples = samplesOf(pattern);
        for (size_t at = 0; at < samples.size(); at += size_t(chunk))
            meter.addSamples(samples.data() + at, std::min(size_t(chunk), samples.size() - at));
        const auto stats = meter.stats();
        QTEST(stats.slotCount, "slots");
        QTEST(stats.slotsWithAudio, "withAudio");
        QTEST(stats.longestSilentRun, "longestSilence");
    }

    void aCallNamesItsPairAndWhatArrived()
    {
        Participant a(QStringLiteral("a"), 440), b(QStringLiteral("b"), 880);
        connectPair(a, b);
        PeerConnection *atA = a.peers["b"].get();
        QTRY_VERIFY_WITH_TIMEOUT(hears(a.rendererFor("b"), 880), 20000);
        // Read once a second: wait for a second's worth of packets and a pair.
        QTRY_VERIFY2_WITH_TIMEOUT(atA->stats().packetsReceived >= 50 && !atA->stats().localCandidate.isEmpty(),
                                  qPrintable(atA->stats().line()), 10000);
        const velkari::webrtc::ConnectionStats stats = atA->stats();
        QVERIFY2(stats.localCandidate.startsWith("host "), qPrintable(stats.line()));
        QVERIFY2(stats.remoteCandidate.startsWith("host "), qPrintable(stats.line()));
        // Loopback loses nothing, so nothing is concealed.
        QCOMPARE(stats.packetsLost, 0);
        QCOMPARE(stats.concealedPackets, quint64(0));

        // Everything played since the first sound carried audio.
        const auto played = velkari::webrtc::playbackStats();
        QVERIFY(!played.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(velkari::webrtc::playbackStats().first().slotCount >= 100, 5000);
        const auto first = velkari::webrtc::playbackStats().first();
        QVERIFY2(first.audioShare() > 0.95, qPrintable(first.line()));

        const QStringList lines = velkari::webrtc::callStatsLines();
        QVERIFY2(lines.filter(atA->stats().connection + ": received").size() == 1, qPrintable(lines.join('\n')));
        QVERIFY2(lines.filter("played:").size() >= 1, qPrintable(lines.join('\n')));
    }
};

QTEST_GUILESS_MAIN(CallStatsTest)
#include "test_call_stats.moc"
