// The call screens' states with the real velkari-cli as the other party: the
// command line calls and the incoming-call listener answers with "Aç"; the
// chat page's start calls and the command line answers. Audio is checked at
// both ends: here by the renderer, there by the levels the command prints.
#include "active_call_state.h"
#include "call_listener_state.h"
#include "call_peer.h"
#include "models/settings.h"
#include "scripted_prompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;

namespace {
// Whether a levels line of the command's output heard `code` at about `hz`.
bool printedHearing(const QByteArray &out, const QString &code, double hz)
{
    for (const QByteArray &text : out.trimmed().split('\n')) {
        const QJsonObject level
            = QJsonDocument::fromJson(text).object().value("levels"_L1).toObject().value(code).toObject();
        if (level.value("rmsDb"_L1).toDouble(-100) > -40
            && qAbs(level.value("frequencyHz"_L1).toDouble() - hz) < hz * 0.05)
            return true;
    }
    return false;
}

QByteArray finish(QProcess &process)
{
    QSignalSpy finished(&process, &QProcess::finished);
    if (process.state() != QProcess::NotRunning && !finished.wait(60000))
        qWarning("velkari-cli did not finish");
    return process.readAllStandardOutput();
}
} // namespace

class TestCallCli : public QObject {
    Q_OBJECT
    std::unique_ptr<ControllerFixture> fx;
    Account me;
    Account other;
    ScriptedPrompts prompts;

    QStringList common() const
    {
        return {u"--base-url"_s, fx->server->baseUrl().toString(), u"--profile"_s, fx->m_dir.filePath(u"cli"_s)};
    }
    QByteArray runCli(const QStringList &words)
    {
        QProcess process;
        process.start(QStringLiteral(VELKARI_CLI_PATH), common() + words);
        process.closeWriteChannel();
        const QByteArray out = finish(process);
        if (process.exitCode() != 0)
            qWarning("velkari-cli %s: %s", qPrintable(words.join(u' ')), process.readAllStandardError().constData());
        return out;
    }
    // The command's voice options: a tone of its own and a measuring sink, for `seconds` of call.
    static QStringList voice(double hz)
    {
        return {u"--seconds"_s, u"8"_s, u"--tone"_s, QString::number(hz), u"--sink"_s, u"measure"_s};
    }

private slots:
    void initTestCase()
    {
        // Nothing listens there: no STUN request leaves the machine.
        Settings::setCurrent(Settings::current().withStunServers(u"stun:127.0.0.1:19302"_s, u"stun:127.0.0.1:19303"_s));
        fx = std::make_unique<ControllerFixture>();
        me = fx->createUser(u"Ayse"_s);
        other = fx->createUser(u"Burak"_s);
        fx->server->makeFriends(me.id, other.id);
        fx->startSignedIn(me);
        fx->controller->setVoiceAudio(webrtc::AudioConfig::testTone(kControllerTone));

        // Burak signs in on the command line; the session stays in its profile.
        const QByteArray challenge = runCli({u"security-code"_s, u"login"_s});
        const QString code
            = QJsonDocument::fromJson(challenge).object().value("data"_L1).toObject().value("code"_L1).toString();
        QVERIFY2(!code.isEmpty(), challenge.constData());
        runCli({u"login"_s, other.email, other.password, u"--code"_s, code});
        QVERIFY(!runCli({u"me"_s}).isEmpty());
    }

    void cleanupTestCase()
    {
        if (fx && fx->controller)
            run(fx->controller->endActiveVoiceCall());
        fx.reset();
    }

    void theCommandLineCallsAndTheListenerAnswers()
    {
        CallListenerState listener;
        listener.setController(fx->controller.get());
        listener.setPrompts(&prompts);
        QSignalSpy pageWanted(&listener, &CallListenerState::callPageWanted);

        QProcess call;
        call.start(QStringLiteral(VELKARI_CLI_PATH), common() + QStringList{u"call"_s, me.code} + voice(kPeerTone));
        QTRY_VERIFY_WITH_TIMEOUT(listener.asking(), 30000);
        QCOMPARE(listener.callerName(), u"Burak"_s);
        listener.accept(); // "Aç"
        QTRY_COMPARE_WITH_TIMEOUT(pageWanted.size(), 1, 30000);
        CALL_HEARS(fx->controller->activeCall(), other.code, kPeerTone);

        const QByteArray out = finish(call);
        QCOMPARE(call.exitCode(), 0);
        QVERIFY2(printedHearing(out, me.code, kControllerTone), out.constData());
        // The command hung up: the call goes, and the listener says so.
        QTRY_VERIFY_WITH_TIMEOUT(!fx->controller->activeCall(), 10000);
        QCOMPARE(prompts.lastSnack().message, u"Arama sonlandı"_s);
        QVERIFY(!prompts.lastSnack().isError);
    }

    void theChatPageCallsAndTheCommandLineAnswers()
    {
        QProcess answer;
        answer.start(QStringLiteral(VELKARI_CLI_PATH), common() + QStringList{u"answer"_s} + voice(880));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += answer.readAllStandardOutput()).contains("\"waiting\""), 30000);

        ActiveCallState chat;
        chat.setController(fx->controller.get());
        QSignalSpy pageWanted(&chat, &ActiveCallState::callPageWanted);
        Operation *start = chat.startDirectCall(
            QVariantMap{{u"velkariCode"_s, other.code}, {u"name"_s, other.name}, {u"id"_s, other.id}});
        QTRY_VERIFY_WITH_TIMEOUT(!start->running(), 30000);
        QVERIFY2(!start->failed(), qPrintable(start->errorMessage()));
        delete start;
        QCOMPARE(pageWanted.size(), 1);
        CALL_HEARS(chat.session(), other.code, 880);
        QCOMPARE(chat.title(), u"Burak ile görüşme"_s);

        out += finish(answer);
        QCOMPARE(answer.exitCode(), 0);
        QVERIFY2(printedHearing(out, me.code, kControllerTone), out.constData());
        // Hung up there: the call is over here too, without a press.
        QTRY_VERIFY_WITH_TIMEOUT(!fx->controller->activeCall(), 10000);
        QVERIFY(!chat.hasCall());
    }
};

QTEST_GUILESS_MAIN(TestCallCli)
#include "test_call_cli.moc"
