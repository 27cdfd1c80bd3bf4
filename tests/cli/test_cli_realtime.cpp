// velkari-cli listen and invoke against the in-process development server: the
// real executable signs in, listens to the hub, and invokes hub methods.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "dev_server.h"
#include "models/app_user.h"
#include "models/settings.h"
#include "realtime/realtime_service.h"
#include "task_runner.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/media_devices.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;
using velkari::devserver::DevServer;

namespace {
// Each test runs the command line program as a child process and compares its exit code and JSON
// output with what the server or a client in this process knows. User B acts through the program
// and keeps a session in a profile folder, while user A acts through m_apiA. initTestCase starts
// the server, befriends the two and signs both in, and the later tests reuse those sessions. Waits
// go through signal spies, polling macros or runTask, which keep events flowing here while the
// child runs. In the voice tests the sides send different tones, so a measured frequency tells
// whose sound arrived.
const QString password = u"Gizli-parola-42"_s;

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Text that is not one JSON object, such as several lines of output, parses to an empty
    // object, so lookups find nothing instead of failing.
    QJsonObject outJson() const { return QJsonDocument::fromJson(out).object(); }
    QJsonObject errJson() const { return QJsonDocument::fromJson(err).object(); }
};

// What a voice command printed: its status lines in order, and whether any
// levels line heard `code` at about `hz` (within 5 %).
struct VoiceOutput {
    QStringList statuses;
    QList<QJsonObject> levels;
    QList<QJsonObject> stats; // --stats
    QList<QJsonObject> played;

    // Sorts the output line by line. Empty or non-JSON lines become empty objects and match none
    // of the tests, so they are skipped.
    explicit VoiceOutput(const QByteArray &out)
    {
        for (const QByteArray &text : out.trimmed().split('\n')) {
            const QJsonObject line = QJsonDocument::fromJson(text).object();
            if (line.value("event"_L1).toString() == u"status"_s)
                statuses.append(line.value("status"_L1).toString());
            // Levels lines are recognised by their key, not by an event name.
            if (line.contains("levels"_L1))
                levels.append(line.value("levels"_L1).toObject());
            if (line.value("event"_L1).toString() == u"stats"_s)
                stats.append(line);
            if (line.value("event"_L1).toString() == u"played"_s)
                played.append(line);
        }
    }

    // Loudness and frequency must fit in the same levels line. For 440 Hz the tolerance is 22, so
    // a reading must lie strictly between 418 and 462.
    bool heard(const QString &code, double hz) const
    {
        return std::any_of(levels.cbegin(), levels.cend(), [&](const QJsonObject &all) {
            const QJsonObject level = all.value(code).toObject();
            // A participant absent from the line gets -100 dB, which fails the -40 threshold.
            return level.value("rmsDb"_L1).toDouble(-100) > -40
                && qAbs(level.value("frequencyHz"_L1).toDouble() - hz) < hz * 0.05;
        });
    }
};
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one server and B's
// profile, so what one test leaves there is visible to the next.
class CliRealtimeTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<DevServer> m_server;
    QString m_codeA;
    QString m_codeB;
    // The realtime services in the tests borrow this as a raw pointer, so it must outlive them.
    std::unique_ptr<VelkariApi> m_apiA;

    // Each profile name maps to its own folder under m_dir: "b" holds a signed-in session, while
    // "nobody" is never signed in.
    QStringList common(const QString &profile) const
    {
        return {u"--base-url"_s, m_server->baseUrl().toString(), u"--profile"_s, m_dir.filePath(profile)};
    }

    // Runs velkari-cli to its end while this process keeps serving.
    Run cli(const QString &profile, const QStringList &words)
    {
        QProcess process;
        process.start(QStringLiteral(VELKARI_CLI_PATH), common(profile) + words);
        // Closes the child's standard input, so a read from it meets the end instead of waiting.
        process.closeWriteChannel();
        QSignalSpy finished(&process, &QProcess::finished);
        // A process that failed to start never emits finished, so its state is checked before
        // waiting. A timeout after 60 seconds only logs a warning, and the caller still gets a
        // Run.
        if (process.state() != QProcess::NotRunning && !finished.wait(60000))
            qWarning("velkari-cli did not finish");
        return Run{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DevServer::Options options;
        options.dataDir = m_dir.filePath(u"server"_s);
        m_server = std::make_unique<DevServer>(options);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        const auto a = m_server->createUser(u"ayse@velkari.test"_s, password, u"Ayşe"_s);
        const auto b = m_server->createUser(u"burak@velkari.test"_s, password, u"Burak"_s);
        QVERIFY(m_server->makeFriends(a.id, b.id));
        m_codeA = a.velkariCode;
        m_codeB = b.velkariCode;

        // B signs in through the command line; the session stays in its profile.
        const Run challenge = cli(u"b"_s, {u"security-code"_s, u"login"_s});
        QCOMPARE(challenge.exitCode, 0);
        const QString code = challenge.outJson().value("data"_L1).toObject().value("code"_L1).toString();
        QVERIFY(!code.isEmpty());
        const Run login = cli(u"b"_s, {u"login"_s, u"burak@velkari.test"_s, password, u"--code"_s, code});
        QVERIFY2(login.exitCode == 0, login.err.constData());

        // A acts from this process.
        m_apiA
            = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                           std::make_shared<FixedKeySource>(QByteArray(32, 'k')), m_server->baseUrl());
        // A's store lives in memory, so this session ends with the process and never touches B's
        // profile.
        const ApiResult<SecurityChallenge> c = runTask(m_apiA->securityCode(u"login"_s));
        runTask(m_apiA->login(u"ayse@velkari.test"_s, password, c.data->code().value_or(QString())));
    }

    void listenPrintsEachRecordAsAJsonLine()
    {
        QProcess listen;
        // With a count of 1 the program ends by itself after one record, which the wait for its
        // exit relies on.
        listen.start(QStringLiteral(VELKARI_CLI_PATH), common(u"b"_s) + QStringList{u"listen"_s, u"--count"_s, u"1"_s});
        QByteArray out;
        // Output can arrive in pieces, so each poll appends to what was read before. The message
        // must not be sent until this line appears, or it could precede the subscription.
        QTRY_VERIFY_WITH_TIMEOUT((out += listen.readAllStandardOutput()).contains("{\"connected\":true}\n"), 30000);

        const ChatMessage sent
            = runTask(m_apiA->sendMessage(std::nullopt, u"Dinliyor musun?"_s, std::nullopt, m_codeB));
        QSignalSpy finished(&listen, &QProcess::finished);
        QVERIFY(finished.wait(30000));
        QCOMPARE(listen.exitCode(), 0);
        // Collects what was printed between the last poll and the exit.
        out += listen.readAllStandardOutput();
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2); // the connection, then the one record asked for
        const QJsonObject line = QJsonDocument::fromJson(lines.at(1)).object();
        QCOMPARE(line.value("stream"_L1).toString(), u"changes"_s);
        const QJsonObject record = line.value("record"_L1).toObject();
        QCOMPARE(record.value("eventType"_L1).toString(), u"message.created"_s);
        // toInteger reads the id as a 64-bit integer, without a detour through double.
        QCOMPARE(record.value("messageId"_L1).toInteger(), sent.id());
        QCOMPARE(record.value("senderCode"_L1).toString(), m_codeA);
        QVERIFY(!record.value("notificationKey"_L1).toString().isEmpty());
    }

    void answerCarriesAudioAndPrintsStatusAndLevels()
    {
        // B answers from the command line with an 880 Hz tone; A calls from here with 440 Hz.
        Settings::setCurrent(Settings::current().withStunServers(u"stun:127.0.0.1:19302"_s, u"stun:127.0.0.1:19303"_s));
        QProcess answer;
        answer.start(QStringLiteral(VELKARI_CLI_PATH),
                     common(u"b"_s)
                         + QStringList{u"answer"_s, u"--seconds"_s, u"4"_s, u"--tone"_s, u"880"_s, u"--sink"_s,
                                       u"measure"_s, u"--stats"_s, u"1"_s});
        QByteArray out;
        // A calls only once the program reports that it is waiting, so the call finds someone
        // ready to answer.
        QTRY_VERIFY_WITH_TIMEOUT((out += answer.readAllStandardOutput()).contains("\"waiting\""), 30000);

        RealtimeService realtime(m_apiA.get());
        runTask(realtime.start());
        QVERIFY(realtime.connected());
        // The call borrows the realtime service, which is declared first and therefore destroyed
        // last.
        VoiceCallSession call(&realtime, webrtc::AudioConfig::testTone(440));
        runTask(call.startDirect(AppUser::fromJson(QJsonObject{{"velkariCode", m_codeB}, {"name", "Burak"}})),
                std::chrono::seconds(30));
        // There is no renderer for B until its audio is set up, hence the null check in each poll.
        // The limit of 44 is 5 % of 880, so anything strictly between 836 and 924 passes, and A's
        // own 440 Hz cannot.
        QTRY_VERIFY_WITH_TIMEOUT(call.rendererFor(m_codeB) && call.rendererFor(m_codeB)->level().rmsDb > -40
                                     && qAbs(call.rendererFor(m_codeB)->level().frequencyHz - 880) < 44,
                                 20000);
        QSignalSpy finished(&answer, &QProcess::finished);
        // The program stops by itself after its 4 seconds and may have ended during the polling
        // above. Its state is tested first because the spy would then wait for a signal already
        // sent.
        QVERIFY(answer.state() == QProcess::NotRunning || finished.wait(30000));
        out += answer.readAllStandardOutput();
        QVERIFY2(answer.exitCode() == 0, answer.readAllStandardError().constData());
        // The command's end reached this side.
        QTRY_COMPARE_WITH_TIMEOUT(call.status(), u"Arama sonlandı"_s, 10000);

        const VoiceOutput printed(out);
        const QString statuses = printed.statuses.join(", ");
        QVERIFY2(printed.statuses.contains(u"Arama cevaplanıyor"_s), qPrintable(statuses));
        QVERIFY2(printed.statuses.contains(u"Bağlantı kuruldu"_s)
                     || printed.statuses.contains(u"Ses bağlantısı aktif"_s),
                 qPrintable(statuses));
        // The opposite direction: the program must have measured A's 440 Hz.
        QVERIFY2(printed.heard(m_codeA, 440), out.constData());
        // --stats: the caller's connection named, with what arrived and the
        // pair it came over, and what was played.
        QVERIFY2(std::any_of(printed.stats.cbegin(), printed.stats.cend(),
                             [&](const QJsonObject &s) {
                                 return s.value("participant"_L1).toString() == m_codeA
                                     && s.value("packetsReceived"_L1).toInteger() > 0
                                     && s.value("localCandidate"_L1).toString().startsWith(u"host "_s);
                             }),
                 out.constData());
        QVERIFY2(std::any_of(printed.played.cbegin(), printed.played.cend(),
                             [](const QJsonObject &p) { return p.value("slotsWithAudio"_L1).toInteger() > 0; }),
                 out.constData());
        // The call is disposed of while the realtime service it uses is still running.
        call.dispose();
        runTask(realtime.stop());
    }

    void roomJoinCarriesAudioBothWays()
    {
        // B accepts A's invitation and joins A's voice room from the command line with 660 Hz;
        // A is in the room from here with 330 Hz, so B offers to A.
        Settings::setCurrent(Settings::current().withStunServers(u"stun:127.0.0.1:19302"_s, u"stun:127.0.0.1:19303"_s));
        const ChatGroup group = runTask(m_apiA->createGroup(u"Ekip"_s));
        // The order matters: B needs an invitation to accept, and accepts it before trying to join
        // the group's voice room.
        runTask(m_apiA->inviteToGroup(group.id(), m_codeB));
        const Run chats = cli(u"b"_s, {u"chats"_s});
        QCOMPARE(chats.exitCode, 0);
        const QJsonArray invitations = chats.outJson().value("data"_L1).toObject().value("invitations"_L1).toArray();
        // Exactly one is expected, so first() below is certain to be this group's invitation.
        QCOMPARE(invitations.size(), 1);
        const Run accepted = cli(
            u"b"_s,
            {u"invite"_s, u"accept"_s, QString::number(invitations.first().toObject().value("id"_L1).toInteger())});
        QVERIFY2(accepted.exitCode == 0, accepted.err.constData());
        runTask(m_apiA->createVoiceRoom(group.id(), u"Sohbet"_s));
        // The new room's id is read back from the group's thread, where it must be the only voice
        // room.
        const GroupThread thread = runTask(m_apiA->groupThread(group.id()));
        QCOMPARE(thread.voiceRooms().size(), 1);
        const qint64 roomId = thread.voiceRooms().first().id();

        RealtimeService realtime(m_apiA.get());
        runTask(realtime.start());
        QVERIFY(realtime.connected());
        VoiceCallSession room(&realtime, webrtc::AudioConfig::testTone(330));
        // A must be in the room before the program starts, as the test relies on B finding someone
        // there.
        runTask(room.joinGroupRoom(roomId), std::chrono::seconds(30));
        QCOMPARE(room.status(), u"Sesli odadasın"_s);

        QProcess join;
        join.start(QStringLiteral(VELKARI_CLI_PATH),
                   common(u"b"_s)
                       + QStringList{u"room"_s, u"join"_s, QString::number(group.id()), QString::number(roomId),
                                     u"--seconds"_s, u"4"_s, u"--tone"_s, u"660"_s, u"--sink"_s, u"measure"_s});
        // The limit of 33 is 5 % of 660, so B's tone must measure strictly between 627 and 693 Hz;
        // A's own 330 Hz falls outside.
        QTRY_VERIFY_WITH_TIMEOUT(room.rendererFor(m_codeB) && room.rendererFor(m_codeB)->level().rmsDb > -40
                                     && qAbs(room.rendererFor(m_codeB)->level().frequencyHz - 660) < 33,
                                 20000);
        QSignalSpy finished(&join, &QProcess::finished);
        QVERIFY(join.state() == QProcess::NotRunning || finished.wait(30000));
        QVERIFY2(join.exitCode() == 0, join.readAllStandardError().constData());
        // Leaving reached this side: B is no longer a participant.
        QTRY_VERIFY_WITH_TIMEOUT(room.participants().isEmpty(), 10000);

        // Nothing was read from this process earlier, so one read after its exit returns the whole
        // output.
        const QByteArray out = join.readAllStandardOutput();
        const VoiceOutput printed(out);
        const QString statuses = printed.statuses.join(", ");
        // On a list, startsWith compares the first element, so joining must be the very first
        // status printed.
        QVERIFY2(printed.statuses.startsWith(u"Sesli odaya katılıyor"_s), qPrintable(statuses));
        QVERIFY2(printed.statuses.contains(u"Ses bağlantısı aktif"_s), qPrintable(statuses));
        QVERIFY2(printed.heard(m_codeA, 330), out.constData());
        // A leaves the room while the connection is still up; only then are the session and the
        // service taken down.
        runTask(room.end(), std::chrono::seconds(20));
        room.dispose();
        runTask(realtime.stop());
    }

    void invokePrintsTheCompletion()
    {
        // Ending a call that does not exist completes without a result.
        const Run ended = cli(u"b"_s, {u"invoke"_s, u"EndCall"_s, u"\"%1\""_s.arg(m_codeA)});
        QVERIFY2(ended.exitCode == 0, ended.err.constData());
        QVERIFY(ended.outJson().contains("data"_L1));
        // A missing key would read as undefined, for which isNull is false, so the result must be
        // printed as an explicit null.
        QVERIFY(ended.outJson().value("data"_L1).isNull());

        // The hub's refusal is the error, with its own text.
        const Run refused = cli(u"b"_s, {u"invoke"_s, u"JoinGroupRoom"_s, u"987654"_s});
        // Exit code 1 reports a refused request, as opposed to the 64 that badInputIsAUsageError
        // expects for malformed arguments.
        QVERIFY2(refused.exitCode == 1, refused.err.constData());
        QVERIFY2(!refused.errJson().value("error"_L1).toString().isEmpty(), refused.err.constData());
        // Here too the key must be present and null.
        QVERIFY(refused.errJson().value("status"_L1).isNull());
    }

    void badInputIsAUsageError()
    {
        // VK1 without quotes is not valid JSON, so the error has to mention JSON.
        const Run bare = cli(u"b"_s, {u"invoke"_s, u"CallUser"_s, u"VK1"_s});
        QCOMPARE(bare.exitCode, 64);
        QVERIFY(bare.errJson().value("error"_L1).toString().contains(u"JSON"_s));
        // Two values separated by a comma do not form one JSON value.
        const Run two = cli(u"b"_s, {u"invoke"_s, u"CallUser"_s, u"1,2"_s});
        QCOMPARE(two.exitCode, 64);
        // A count of zero is rejected, not taken as "no limit" or "stop at once".
        const Run count = cli(u"b"_s, {u"listen"_s, u"--count"_s, u"0"_s});
        QCOMPARE(count.exitCode, 64);
    }

    void signedOutIsRefused()
    {
        const Run listen = cli(u"nobody"_s, {u"listen"_s});
        QCOMPARE(listen.exitCode, 1);
        QCOMPARE(listen.errJson().value("error"_L1).toString(), u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);
        // The argument is well-formed JSON, so the exit code of 1 comes from the absent session
        // and not from a usage error.
        const Run invoke = cli(u"nobody"_s, {u"invoke"_s, u"EndCall"_s, u"\"X\""_s});
        QCOMPARE(invoke.exitCode, 1);
    }

    void cleanupTestCase()
    {
        // The client goes before the server it talks to; the temporary folder is a member and is
        // removed later, with the test object.
        m_apiA.reset();
        m_server.reset();
    }
};

// No window is needed, so the tests run under a core application without a display.
QTEST_GUILESS_MAIN(CliRealtimeTest)
#include "test_cli_realtime.moc"
