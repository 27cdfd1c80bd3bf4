// velkari-cli against a scripted server: every command reaches its operation,
// the session persists between runs (sealed), and failures exit as documented.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../api/scripted_server.h"

using namespace velkari::test;
using namespace Qt::StringLiterals;

namespace {
// Text that is not one JSON object parses to an empty object here, so a garbled or missing answer
// fails a comparison on its values instead of crashing the test.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject outJson() const { return QJsonDocument::fromJson(out).object(); }
    QJsonObject errJson() const { return QJsonDocument::fromJson(err).object(); }
};
} // namespace

// One sign-in serves the whole class. initTestCase() installs the server's script and logs in,
// which fills the profile directory. Each later cli() call is a new process that shares only that
// directory with the earlier ones. Qt Test runs the slots in the order they are declared, so
// logoutForgetsTheSession() has to stay last: the tests before it need the stored token and
// cookie.
class CliTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ScriptedServer m_server;

    // An empty base means the scripted server; a test that needs an unreachable host passes its
    // own. The global options come before the command words, and the profile is the same for every
    // call.
    Run cli(const QStringList &words, const QByteArray &input = {}, const QString &base = {})
    {
        QProcess process;
        process.start(QStringLiteral(VELKARI_CLI_PATH),
                      QStringList{u"--base-url"_s, base.isEmpty() ? m_server.base().toString() : base, u"--profile"_s,
                                  m_dir.filePath(u"profile"_s)}
                          + words);
        // The input is queued and the channel closed behind it, so a command that reads passwords
        // from standard input gets these lines and then end of file, rather than waiting forever
        // for more.
        process.write(input);
        process.closeWriteChannel();
        // The spy waits in a nested event loop, so this process can go on handling connections
        // while the command runs. A process that failed to start is already NotRunning and will
        // never emit finished(), hence the state check, which avoids sitting out the 30 seconds.
        QSignalSpy finished(&process, &QProcess::finished);
        if (process.state() != QProcess::NotRunning && !finished.wait(30000))
            qWarning("velkari-cli did not finish");
        return Run{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // The QFile closes when the function returns, so the bytes are on disk before a command is
    // given the path. Using a name twice replaces the earlier content.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Rules are tried from top to bottom on the end of the path, and what matches none gets a
        // 200 with null data. That fallback answers the whole command table, so a new rule must
        // not match a path used there: "groups/999/leave" is refused while the table's
        // "groups/4/leave" still succeeds.
        m_server.script = [](const Recorded &r) {
            if (r.path.endsWith(u"auth/login"_s))
                return Scripted::json(
                    200,
                    R"({"success":true,"message":"Hoş geldin","data":{"accessToken":"access-ACC","refreshToken":"refresh-REF",
                    "accessTokenExpiresAtUtc":"2031-01-01T00:00:00Z","user":{"id":3,"velkariCode":"VK3","name":"Ada"}}})",
                    {{"Set-Cookie", "sid=cookie-S1; Path=/"}});
            // The length is given because the data starts with a zero byte; taken as a C string it
            // would be empty.
            if (r.path.endsWith(u"/files/a.bin"_s))
                return Scripted{200, QByteArray("\x00\x01\x02", 3), {{"Content-Type", "application/octet-stream"}}};
            if (r.path.endsWith(u"/refused"_s) || r.path.endsWith(u"groups/999/leave"_s))
                return Scripted::json(403, R"({"success":false,"message":"Bu işlem için yetkin yok."})");
            return Scripted::json(200, R"({"success":true,"message":"Tamamlandı","data":null})");
        };
        // Sign in once, the password from standard input; later runs reuse the session.
        const Run login = cli({u"login"_s, u"ada@x.io"_s, u"--code"_s, u"1234"_s}, "s3cret pw\n");
        QCOMPARE(login.exitCode, 0);
        QCOMPARE(login.outJson().value("message"_L1).toString(), u"Hoş geldin"_s);
        QCOMPARE(login.outJson().value("data"_L1).toObject().value("velkariCode"_L1).toString(), u"VK3"_s);
        // The space inside the password must survive while the newline that ended the input line
        // must not, and the value of --code has to arrive as securityCode.
        QVERIFY(m_server.requests.last().body.contains(R"("password":"s3cret pw","securityCode":"1234")"));
        QFile ini(m_dir.filePath(u"profile/session.ini"_s));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray stored = ini.readAll();
        // Finding the key name first proves that the session was written. Without it, the checks
        // below that no secret is readable would also pass on an empty file.
        QVERIFY(stored.contains("velkari.access"));
        // The secrets hold a "-", which the sealed (base64) text never does.
        QVERIFY(!stored.contains("access-ACC") && !stored.contains("refresh-REF") && !stored.contains("cookie-S1"));
    }

    // Expected paths are relative to /api/mobile/. Values such as the 812 of --before or the
    // search word "ali" do not appear in them, so a row pins down the method and the route, not
    // the arguments.
    void commandsReachTheirOperations_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Three bytes are enough, as the rows only need a file that exists. The same one serves as
        // photo, evidence and ringtone.
        const QString png = file(u"a.png"_s, "PNG");
        // Input comes last so that the many rows without it can leave it out. The values must
        // still be streamed in the order of the addColumn() calls above, with matching types, or
        // QFETCH gets the wrong ones.
        auto row = [](const char *name, QStringList words, QByteArray method, QString path, QByteArray input = {}) {
            QTest::newRow(name) << words << input << method << path;
        };
        row("security-code", {u"security-code"_s, u"login"_s}, "GET", u"security-code/login"_s);
        row("register",
            {u"register"_s, u"--name"_s, u"Ada"_s, u"--age"_s, u"30"_s, u"--gender"_s, u"K"_s, u"--email"_s,
             u"a@x.io"_s, u"--photo"_s, png},
            "POST", u"auth/register"_s, "pw\npw\n");
        row("confirm-email", {u"confirm-email"_s, u"TOK"_s}, "GET", u"auth/confirm-email"_s);
        row("resend-verification", {u"resend-verification"_s, u"a@x.io"_s}, "POST", u"auth/resend-verification"_s);
        row("forgot-password", {u"forgot-password"_s, u"a@x.io"_s, u"--code"_s, u"1"_s}, "POST",
            u"auth/forgot-password"_s);
        row("reset-password", {u"reset-password"_s, u"TOK"_s}, "POST", u"auth/reset-password"_s, "n\nn\n");
        row("me", {u"me"_s}, "GET", u"me"_s);
        row("chats", {u"chats"_s}, "GET", u"chats"_s);
        row("thread direct", {u"thread"_s, u"direct"_s, u"VK2"_s, u"--before"_s, u"812"_s}, "GET",
            u"chats/direct/VK2"_s);
        row("thread group", {u"thread"_s, u"group"_s, u"4"_s}, "GET", u"chats/groups/4"_s);
        row("read direct", {u"read"_s, u"direct"_s, u"VK2"_s, u"9"_s}, "POST", u"chats/direct/VK2/read"_s);
        row("read group", {u"read"_s, u"group"_s, u"4"_s, u"9"_s}, "POST", u"chats/groups/4/read"_s);
        // Direct and group messages share one route, so the recipient cannot be seen in the path
        // of this row or the next.
        row("send direct", {u"send"_s, u"--to"_s, u"VK2"_s, u"--text"_s, u"selam"_s, u"--file"_s, png}, "POST",
            u"messages"_s);
        row("send group", {u"send"_s, u"--group"_s, u"4"_s, u"--text"_s, u"selam"_s}, "POST", u"messages"_s);
        row("delete-message", {u"delete-message"_s, u"12"_s}, "DELETE", u"messages/12"_s);
        row("search", {u"search"_s, u"ali"_s}, "GET", u"users/search"_s);
        row("friend add", {u"friend"_s, u"add"_s, u"VK2"_s}, "POST", u"friends/VK2"_s);
        row("friend remove", {u"friend"_s, u"remove"_s, u"VK2"_s}, "DELETE", u"friends/VK2"_s);
        row("block", {u"block"_s, u"VK2"_s}, "POST", u"blocks/VK2"_s);
        row("unblock", {u"unblock"_s, u"VK2"_s}, "DELETE", u"blocks/VK2"_s);
        row("report", {u"report"_s, u"VK2"_s, u"--reason"_s, u"spam"_s, u"--evidence"_s, png}, "POST", u"reports"_s);
        row("group create", {u"group"_s, u"create"_s, u"Grup"_s, u"--photo"_s, png}, "POST", u"groups"_s);
        row("group invite", {u"group"_s, u"invite"_s, u"4"_s, u"VK2"_s}, "POST", u"groups/4/invitations"_s);
        row("group leave", {u"group"_s, u"leave"_s, u"4"_s}, "POST", u"groups/4/leave"_s);
        row("group delete", {u"group"_s, u"delete"_s, u"4"_s}, "DELETE", u"groups/4"_s);
        row("group remove-member", {u"group"_s, u"remove-member"_s, u"4"_s, u"8"_s}, "DELETE", u"groups/4/members/8"_s);
        row("room create", {u"room"_s, u"create"_s, u"4"_s, u"Oda"_s}, "POST", u"groups/4/voice-rooms"_s);
        row("room delete", {u"room"_s, u"delete"_s, u"4"_s, u"2"_s}, "DELETE", u"groups/4/voice-rooms/2"_s);
        row("invite accept", {u"invite"_s, u"accept"_s, u"5"_s}, "POST", u"invitations/5/accept"_s);
        row("invite decline", {u"invite"_s, u"decline"_s, u"5"_s}, "DELETE", u"invitations/5"_s);
        row("nickname", {u"nickname"_s, u"Yeni"_s}, "PATCH", u"me/nickname"_s);
        row("photo", {u"photo"_s, png}, "POST", u"me/photo"_s);
        row("ringtone", {u"ringtone"_s, png}, "POST", u"me/ringtone"_s);
        // Three lines of input: the old password, then the new one twice.
        row("change-password", {u"change-password"_s}, "POST", u"auth/change-password"_s, "old\nnew\nnew\n");
        row("admin panel", {u"admin"_s, u"panel"_s, u"ali"_s}, "GET", u"admin"_s);
        row("admin ban", {u"admin"_s, u"ban"_s, u"3"_s, u"--reason"_s, u"spam"_s}, "POST", u"admin/users/3/ban"_s);
        row("admin unban", {u"admin"_s, u"unban"_s, u"3"_s}, "POST", u"admin/users/3/unban"_s);
        row("admin delete", {u"admin"_s, u"delete"_s, u"3"_s}, "DELETE", u"admin/users/3"_s);
        row("admin promote", {u"admin"_s, u"promote"_s, u"b@x.io"_s}, "POST", u"admin/promote"_s);
        row("admin resolve", {u"admin"_s, u"resolve"_s, u"6"_s, u"--note"_s, u"ok"_s}, "POST",
            u"admin/reports/6/resolve"_s);
    }
    void commandsReachTheirOperations()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const int before = m_server.requests.size();
        const Run run = cli(words, input);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // Exactly one more request than before: a token refresh, a retry or a lookup ahead of the
        // command would fail the row.
        QCOMPARE(m_server.requests.size(), before + 1);
        const Recorded r = m_server.requests.last();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, u"/api/mobile/"_s + path);
        // Works out from the path whether a token may be sent. "auth/register" and
        // "security-code/login" give true; "me" gives false, and so does "auth/change-password",
        // which sits under auth/ but needs a signed-in user.
        const bool signedOut
            = (path.startsWith(u"auth/"_s) && path != u"auth/change-password"_s) || path.startsWith(u"security-code"_s);
        // The profile holds a token during every row, so the signed-out routes must actively leave
        // it off. The cookie from the login answer is expected on both kinds.
        QCOMPARE(r.header("authorization"), signedOut ? QByteArray() : QByteArray("Bearer access-ACC"));
        QCOMPARE(r.header("cookie"), "sid=cookie-S1");
        // The script answers most commands with null data, so this asks for the keys to be
        // present, not for a value.
        const QJsonObject out = run.outJson();
        QVERIFY(out.contains("message"_L1) && out.contains("data"_L1));
    }

    void downloadWritesTheFile()
    {
        const QString target = m_dir.filePath(u"out.bin"_s);
        const Run run = cli({u"download"_s, u"files/a.bin"_s, u"--out"_s, target});
        QCOMPARE(run.exitCode, 0);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("\x00\x01\x02", 3));
        // The content goes to the file while standard output still carries JSON, here with the
        // count of 3 bytes.
        QCOMPARE(run.outJson().value("data"_L1).toObject().value("bytes"_L1).toInt(), 3);
    }

    // Three exit codes are told apart: 1 when the server refuses, 2 when it cannot be reached, 64
    // when the command line itself is wrong. An invalid QVariant stands for a failure without an
    // HTTP status.
    void failuresExitAsDocumented_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error"); // empty: any text
        QTest::addColumn<QVariant>("status");
        QTest::newRow("server refusal") << QStringList{u"group"_s, u"leave"_s, u"999"_s} << QString() << 1
                                        << u"Bu işlem için yetkin yok."_s << QVariant(403);
        // Port 1 on the loopback address normally has no listener, so the connection fails at
        // once.
        QTest::newRow("transport") << QStringList{u"me"_s} << u"http://127.0.0.1:1/"_s << 2 << QString() << QVariant();
        QTest::newRow("unknown command") << QStringList{u"fly"_s} << QString() << 64 << QString() << QVariant();
        QTest::newRow("bad id") << QStringList{u"delete-message"_s, u"x1"_s} << QString() << 64 << QString()
                                << QVariant();
        QTest::newRow("missing file") << QStringList{u"photo"_s, u"/no/such/file.png"_s} << QString() << 64 << QString()
                                      << QVariant();
        QTest::newRow("send to both") << QStringList{u"send"_s, u"--to"_s, u"A"_s, u"--group"_s, u"1"_s} << QString()
                                      << 64 << QString() << QVariant();
        QTest::newRow("unknown option") << QStringList{u"me"_s, u"--colour"_s, u"red"_s} << QString() << 64 << QString()
                                        << QVariant();
    }
    void failuresExitAsDocumented()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, base);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QFETCH(QVariant, status);
        const Run run = cli(words, {}, base);
        QCOMPARE(run.exitCode, exitCode);
        // A failure must leave standard output empty, so that a script reading it never takes an
        // error for a result.
        QVERIFY(run.out.isEmpty());
        const QJsonObject err = run.errJson();
        QVERIFY2(err.contains("error"_L1), run.err.constData());
        if (!error.isEmpty())
            QCOMPARE(err.value("error"_L1).toString(), error);
        // A missing key reads as undefined, for which isNull() is false. Without an HTTP status
        // the command must therefore still print "status" with an explicit null.
        if (status.isValid())
            QCOMPARE(err.value("status"_L1).toInt(), status.toInt());
        else
            QVERIFY(err.value("status"_L1).isNull());
    }

    void logoutForgetsTheSession()
    {
        QCOMPARE(cli({u"logout"_s}).exitCode, 0);
        cli({u"chats"_s});
        QVERIFY(!m_server.requests.last().hasHeader("authorization"));
        QFile ini(m_dir.filePath(u"profile/session.ini"_s));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The file must still open, but no key starting with "velkari." may be left in it, the
        // counterpart of the check after login.
        QVERIFY(!ini.readAll().contains("velkari."));
    }
};

// A QCoreApplication is enough: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
