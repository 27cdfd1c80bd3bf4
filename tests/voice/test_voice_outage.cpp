// Media paths that go dark mid-call, in a network namespace of this test's
// own (in-netns.sh, so root): nftables drops every packet but the hub's. Audio that stops makes the call say "Bağlantı
// zayıf, yeniden bağlanılıyor…" and restart its connection with a fresh offer over the hub; the path back brings the
// audio back, a path that stays dark ends the call with a reason, the microphone released and the other side told.
#include "../realtime/log_capture.h"
#include "voice_fixture.h"

#include <QProcess>
#include <glib.h>

using namespace voicefixture;
using velkari::test::runTask;
using webrtc::MediaDevices;

namespace {
const QString kWeak = QStringLiteral("Bağlantı zayıf, yeniden bağlanılıyor…");

bool nft(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("nft"), args);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        qWarning("nft %s: %s", qPrintable(args.join(' ')), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Every packet of this namespace dropped but the hub's (media, ICE checks
// over UDP and TCP, DTLS): the path is dead, the signalling is not.
bool cutMedia(quint16 hubPort)
{
    const QString port = QString::number(hubPort);
    return nft({"add", "table", "inet", "outage"})
        && nft({"add", "chain", "inet", "outage", "out", "{ type filter hook output priority 0; }"})
        && nft({"add", "rule", "inet", "outage", "out", "tcp", "sport", port, "accept"})
        && nft({"add", "rule", "inet", "outage", "out", "tcp", "dport", port, "accept"})
        && nft({"add", "rule", "inet", "outage", "out", "drop"});
}

bool mendMedia()
{
    return nft({"delete", "table", "inet", "outage"});
}

// A limit short enough for a test, and the shorter media gap.
VoiceCallLimits testLimits(std::chrono::milliseconds restart)
{
    return VoiceCallLimits{.connect = 15s, .mediaGap = 1s, .restart = restart, .reconnect = restart * 2};
}
} // namespace

class VoiceOutageTest : public QObject {
    Q_OBJECT
    World m_world;
    qint64 m_roomId = 0;

    void connectCall(VoiceCallSession &caller, VoiceCallSession &callee)
    {
        User &a = m_world[0];
        User &b = m_world[1];
        b.direct.clear();
        runTask(caller.startDirect(b.asAppUser()), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        runTask(callee.answerDirect(*b.lastOfType(QStringLiteral("IncomingCall"))), 30s);
        VOICE_HEARS(callee, a.code, a.toneHz, 20000);
        VOICE_HEARS(caller, b.code, b.toneHz, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(caller.status(), QStringLiteral("Ses bağlantısı aktif"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(callee.status(), QStringLiteral("Ses bağlantısı aktif"), 5000);
    }

private slots:
    void initTestCase()
    {
        g_thread_pool_set_max_unused_threads(0);
        QVERIFY(m_world.start(2));
        m_roomId = m_world.createRoom();
        QVERIFY(m_roomId > 0);
    }

    void cleanup()
    {
        mendMedia(); // whatever a failed case left behind
    }

    void pathBackRestartsTheCall()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        velkari::test::LogCapture log;
        auto caller = a.session();
        auto callee = b.session();
        caller->setLimits(testLimits(15s));
        callee->setLimits(testLimits(15s));
        connectCall(*caller, *callee);

        QVERIFY(cutMedia(m_world.server->port()));
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), kWeak, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), kWeak, 10000);
        QVERIFY(caller->active() && callee->active());
        // The restart's offer and answer cross the hub while the path is
        // still dark: nothing may count as back before audio is.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("Direct connection restarted by the other side"))
                                         + log.count(QStringLiteral("Direct offer collision recovered"))
                                     >= 1,
                                 10000);
        QCoreApplication::processEvents();
        QCOMPARE(log.count(QStringLiteral("Voice connection back")), 0);
        QCOMPARE(caller->status(), kWeak);
        QCOMPARE(callee->status(), kWeak);
        QVERIFY(mendMedia());
        // Both sides restarted; one fresh connection pair carries the call.
        VOICE_HEARS(*callee, a.code, a.toneHz, 20000);
        VOICE_HEARS(*caller, b.code, b.toneHz, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Ses bağlantısı aktif"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Ses bağlantısı aktif"), 5000);
        QVERIFY2(!caller->error() && !callee->error(),
                 qPrintable(caller->error().value_or(callee->error().value_or(QString()))));
        QVERIFY(log.count(QStringLiteral("Voice connection weak, restarting")) >= 1);
        QCOMPARE(caller->remoteRenderers().size(), 1); // the participant's renderer was reused

        runTask(caller->end(), 20s);
        QTRY_VERIFY_WITH_TIMEOUT(callee->isClosed(), 10000);
        caller->dispose();
        callee->dispose();
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
    }

    void pathThatStaysDarkEndsTheCall()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        auto caller = a.session();
        auto callee = b.session();
        caller->setLimits(testLimits(2s));
        callee->setLimits(testLimits(2s));
        connectCall(*caller, *callee);
        const int endCalls = m_world.server->hubInvocations(QStringLiteral("EndCall"));

        QVERIFY(cutMedia(m_world.server->port()));
        QTRY_VERIFY_WITH_TIMEOUT(caller->isClosed() && callee->isClosed(), 20000);
        // Each side ended with the reason, or was told by the other's end.
        for (VoiceCallSession *session : {caller.get(), callee.get()}) {
            QVERIFY2(session->status() == QStringLiteral("Ses bağlantısı koptu")
                         || session->status() == QStringLiteral("Arama sonlandı"),
                     qPrintable(session->status()));
        }
        QVERIFY(caller->status() == QStringLiteral("Ses bağlantısı koptu")
                || callee->status() == QStringLiteral("Ses bağlantısı koptu"));
        const VoiceCallSession &ender = caller->status() == QStringLiteral("Ses bağlantısı koptu") ? *caller : *callee;
        QCOMPARE(ender.error(),
                 std::optional<QString>(
                     QStringLiteral("Ses bağlantısı koptu ve yeniden kurulamadı. İnternet bağlantını kontrol et.")));
        QVERIFY(m_world.server->hubInvocations(QStringLiteral("EndCall")) > endCalls);
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000); // microphones too
        QVERIFY(mendMedia());
        caller->dispose();
        callee->dispose();
    }

    void roomRestartsThePeerThatWentDark()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        auto sa = a.session();
        auto sb = b.session();
        sa->setLimits(testLimits(15s));
        sb->setLimits(testLimits(15s));
        runTask(sa->joinGroupRoom(m_roomId), 30s);
        runTask(sb->joinGroupRoom(m_roomId), 30s);
        VOICE_HEARS(*sa, b.code, b.toneHz, 30000);
        VOICE_HEARS(*sb, a.code, a.toneHz, 30000);

        QVERIFY(cutMedia(m_world.server->port()));
        QTRY_VERIFY_WITH_TIMEOUT(sa->status().endsWith(kWeak), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sb->status().endsWith(kWeak), 10000);
        QVERIFY(mendMedia());
        VOICE_HEARS(*sa, b.code, b.toneHz, 20000);
        VOICE_HEARS(*sb, a.code, a.toneHz, 20000);
        QCOMPARE(sa->participants().size(), 1);
        QVERIFY2(!sa->error() && !sb->error(), qPrintable(sa->error().value_or(sb->error().value_or(QString()))));

        for (VoiceCallSession *session : {sa.get(), sb.get()})
            runTask(session->end(), 20s);
        sa->dispose();
        sb->dispose();
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(VoiceOutageTest)
#include "test_voice_outage.moc"
