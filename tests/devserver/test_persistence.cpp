// Everything a client relies on survives a restart of the server on the same
// directory: accounts, sessions and refresh tokens, messages, uploads, groups.
#include "rest_client.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace velkari::devserver;
using namespace velkari::devserver::test;

// Starts a server on a temporary directory, lets it write data, destroys it, and then starts a
// second one on the same directory to see what is still there. The inner block in each test is
// what forces the first server to shut down before the second opens the files. One test carries
// tokens, ids and URLs across the restart; the other repeats the demo seeding and checks that the
// first result still stands.
class TestPersistence : public QObject {
    Q_OBJECT
private slots:
    void survivesRestart()
    {
        // Declared first so that it is destroyed last: QTemporaryDir deletes the directory in its
        // destructor, and both servers need it until they are gone.
        QTemporaryDir dir;
        // These outlive the inner block, since the fixture and its signed-in clients do not.
        // Whatever the second half needs must be copied here before the block ends.
        QString access, refresh, mediaUrl, code;
        qint64 group = 0;
        quint16 port = 0;
        {
            ServerFixture fx(dir.path());
            auto a = fx.signUp(QStringLiteral("Kalici"));
            auto b = fx.signUp(QStringLiteral("Okuyan"));
            code = b.user.velkariCode;
            const Response sent
                = a.client->postForm(QStringLiteral("messages"),
                                     {{QStringLiteral("ReceiverCode"), code.toUtf8()},
                                      {QStringLiteral("Content"), "kalıcı mesaj"},
                                      {QStringLiteral("Attachment"), tinyPng(), QStringLiteral("k.png")}});
            QCOMPARE(sent.status, 200);
            mediaUrl = sent.object().value(QStringLiteral("mediaUrl")).toString();
            group = a.client->postForm(QStringLiteral("groups"), {{QStringLiteral("Name"), "Kalıcı grup"}})
                        .object()
                        .value(QStringLiteral("id"))
                        .toInteger();
            access = a.client->token;
            refresh = a.client->refreshToken;
            port = fx.server->port();
        }
        DevServer::Options options;
        options.port = port; // the same address, as a developer restarting it would have
        ServerFixture fx(dir.path(), options);
        RestClient c(fx.server->baseUrl());
        // The old access token is used without a new login, so a 200 shows that the session itself
        // was stored.
        c.token = access;
        QCOMPARE(c.get(QStringLiteral("me")).status, 200);
        const QJsonArray messages
            = c.get(QStringLiteral("chats/direct/") + code).object().value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("content")).toString(), QStringLiteral("kalıcı mesaj"));
        // Compares the bytes, not just the status, so both the record of the upload and its
        // content must have survived.
        QCOMPARE(c.download(mediaUrl).body, tinyPng());
        QCOMPARE(c.get(QStringLiteral("chats/groups/%1").arg(group)).status, 200);
        // With the access token gone, the refresh token alone has to obtain a new one, which the
        // last request then uses.
        c.token.clear();
        const Response refreshed = c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), refresh}});
        QCOMPARE(refreshed.status, 200);
        c.token = refreshed.object().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(c.get(QStringLiteral("chats")).object().value(QStringLiteral("groups")).toArray().size(), 1);
    }

    void seedingTwiceKeepsTheFirstSeed()
    {
        QTemporaryDir dir;
        DevServer::Options options;
        options.seedDemo = true;
        options.demoPassword = QStringLiteral("demo-parola-42");
        {
            ServerFixture fx(dir.path(), options);
            QCOMPARE(fx.server->demoEmails().size(), 5);
        }
        // Seeding stays switched on, but without a password. If the second start seeded again it
        // would have to generate one, and demoPassword() would not be empty.
        options.demoPassword.clear();
        ServerFixture fx(dir.path(), options);
        QVERIFY(fx.server->demoPassword().isEmpty()); // nothing new was generated
        RestClient c(fx.server->baseUrl());
        // The password from the first start must still work. No token is assigned by hand, so the
        // requests below rely on login() leaving it in the client.
        QCOMPARE(c.login(QStringLiteral("ayse@velkari.test"), QStringLiteral("demo-parola-42")).status, 200);
        const QJsonObject dashboard = c.get(QStringLiteral("chats")).object();
        QCOMPARE(dashboard.value(QStringLiteral("groups")).toArray().size(), 1);
        QCOMPARE(dashboard.value(QStringLiteral("contacts")).toArray().size(), 2);
        // Opens the conversation with the second contact (index 1), so the check depends on the
        // order in which the dashboard lists the seeded contacts. That conversation has to contain
        // the seeded image.
        const QJsonArray messages = c.get(QStringLiteral("chats/direct/")
                                          + dashboard.value(QStringLiteral("contacts"))
                                                .toArray()
                                                .at(1)
                                                .toObject()
                                                .value(QStringLiteral("velkariCode"))
                                                .toString())
                                        .object()
                                        .value(QStringLiteral("messages"))
                                        .toArray();
        // Stays true once one message has the file type "image"; its position among the messages
        // does not matter.
        bool picture = false;
        for (const auto &m : messages)
            picture = picture || m.toObject().value(QStringLiteral("fileType")).toString() == QLatin1String("image");
        QVERIFY(picture);
    }
};

// Needs the event loop support of a QCoreApplication for the network, but no GUI.
QTEST_GUILESS_MAIN(TestPersistence)
#include "test_persistence.moc"
