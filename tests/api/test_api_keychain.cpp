// Credential sealing with the real keyring, and the path without one. Run
// twice by CTest: under with-keyring.sh (a private unlocked GNOME keyring),
// and with an unreachable session bus (VELKARI_EXPECT_NO_KEYRING=1).
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "api_fixture.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;

namespace {
// Filled by collect() over the whole run, so the search for secrets at the end of
// sessionIsSealedOnDiskAndResumes() covers lines logged by earlier tests too. A test that counts
// lines has to clear it first.
QStringList logLines;
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The null check comes first because a message may have no category, and the QByteArray makes
    // == compare text instead of two pointers. What does not match is dropped, since collect()
    // does not pass it on to the handler it replaced.
    if (type == QtDebugMsg && context.category && QByteArray(context.category) == "velkari")
        logLines.append(message);
}

bool expectNoKeyring()
{
    // Only presence counts: an empty value, or "0", also selects the run without a keyring.
    return qEnvironmentVariableIsSet("VELKARI_EXPECT_NO_KEYRING");
}

QByteArray loginAnswer()
{
    return R"({"success":true,"data":{"accessToken":"ACCESS-SECRET","refreshToken":"REFRESH-SECRET",
        "accessTokenExpiresAtUtc":"2031-01-01T00:00:00Z","user":{"id":3,"velkariCode":"VK3"}}})";
}
} // namespace

class ApiKeychainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInstallMessageHandler(collect); }

    void keyIsCreatedOnceAndReused()
    {
        if (expectNoKeyring())
            QSKIP("no keyring in this run");
        KeychainKeySource source(u"VelkariTest"_s, u"session-key"_s);
        const SessionKey first = runTask(source.sessionKey());
        QVERIFY2(first.ok(), qPrintable(first.failure));
        QCOMPARE(first.key.size(), CredentialSealer::keyBytes);
        // A second source object shares no state with the first, so an equal key must have come
        // from the keyring. The temporary lives to the end of the full expression, by which time
        // runTask() has finished with it.
        const SessionKey second = runTask(KeychainKeySource(u"VelkariTest"_s, u"session-key"_s).sessionKey());
        QCOMPARE(second.key, first.key);
    }

    void sessionIsSealedOnDiskAndResumes()
    {
        if (expectNoKeyring())
            QSKIP("no keyring in this run");
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"session.ini"_s);
        ScriptedServer server;
        server.script = [](const Recorded &) {
            return Scripted::json(200, loginAnswer(), {{"Set-Cookie", "sid=COOKIE-SECRET; Path=/"}});
        };
        {
            // The inner block destroys this client and its store before the file is read and
            // before the second client opens it.
            VelkariApi api(std::make_shared<SettingsKeyValueStore>(ini), createVelkariHttpClient(),
                           std::make_shared<KeychainKeySource>(u"VelkariTest"_s), server.base());
            runTask(api.login(u"a@x.io"_s, u"PASSWORD-SECRET"_s, u""_s));
            QVERIFY(!api.sessionIsMemoryOnly());
        }
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        // Guards the loop below: a file that was never written would hold no secrets either.
        QVERIFY(onDisk.contains("velkari.access"));
        for (const char *secret : {"ACCESS-SECRET", "REFRESH-SECRET", "COOKIE-SECRET", "PASSWORD-SECRET"})
            QVERIFY2(!onDisk.contains(secret), secret);

        VelkariApi again(std::make_shared<SettingsKeyValueStore>(ini), createVelkariHttpClient(),
                         std::make_shared<KeychainKeySource>(u"VelkariTest"_s), server.base());
        runTask(again.loadSession());
        QVERIFY(again.hasSession());
        QCOMPARE(again.accessToken(), std::optional<QString>(u"ACCESS-SECRET"_s));
        QCOMPARE(again.currentUser()->velkariCode(), u"VK3"_s);
        // One search covers the four values, because each of them contains SECRET.
        for (const QString &line : logLines)
            QVERIFY2(!line.contains(u"SECRET"_s), qPrintable(line));
    }

    void withoutKeyringSessionStaysInMemory()
    {
        if (!expectNoKeyring())
            QSKIP("a keyring is reachable in this run");
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"session.ini"_s);
        ScriptedServer server;
        server.script = [](const Recorded &) { return Scripted::json(200, loginAnswer()); };
        logLines.clear();
        VelkariApi api(std::make_shared<SettingsKeyValueStore>(ini), createVelkariHttpClient(),
                       std::make_shared<KeychainKeySource>(u"VelkariTest"_s), server.base());
        runTask(api.login(u"a@x.io"_s, u"PASSWORD-SECRET"_s, u""_s), std::chrono::seconds(20));
        QVERIFY(api.sessionIsMemoryOnly());
        QVERIFY(api.hasSession());
        // The token is used from memory here, with nothing of the session on disk.
        runTask(api.chats());
        QCOMPARE(server.requests.last().header("authorization"), "Bearer ACCESS-SECRET");

        // Login and a further request together log the missing keyring once.
        QCOMPARE(logLines.size(), 1);
        QVERIFY(logLines.at(0).startsWith(u"No keyring reachable"_s));
        QFile file(ini);
        // The file may not exist at all, which is as good as one without session entries.
        if (file.open(QIODevice::ReadOnly))
            QVERIFY(!file.readAll().contains("velkari."));

        // The first client is still signed in, so finding no session here shows that it left
        // nothing behind in the shared file.
        VelkariApi restarted(std::make_shared<SettingsKeyValueStore>(ini), createVelkariHttpClient(),
                             std::make_shared<KeychainKeySource>(u"VelkariTest"_s), server.base());
        runTask(restarted.loadSession(), std::chrono::seconds(20));
        QVERIFY(!restarted.hasSession());
    }
};

QTEST_GUILESS_MAIN(ApiKeychainTest)
#include "test_api_keychain.moc"
