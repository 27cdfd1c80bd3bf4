// The entry's parts: the command line, the debug-log lines of Qt messages,
// and the whole composition (services, views, session) against the
// development server.
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "api/http_client_factory.h"
#include "app/app_services.h"
#include "dev_server.h"
#include "app/error_hooks.h"
#include "picture_loader.h"
#include "app/start_options.h"
#include "task_runner.h"

using namespace velkari;

namespace {
template <typename T> T run(QCoro::Task<T> task)
{
    return test::runTask(std::move(task), std::chrono::seconds(20));
}

QString loginCode(VelkariApi &api)
{
    return run(api.securityCode(QStringLiteral("login"))).data->code().value_or(QString());
}
} // namespace

class TestApp : public QObject {
    Q_OBJECT

private slots:
    void startOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("baseUri");
        QTest::addColumn<bool>("usageError");
        QTest::newRow("default") << QStringList() << QString() << "http://127.0.0.1:8080/" << false;
        QTest::newRow("setting") << QStringList() << "https://velkari.example/app"
                                 << "https://velkari.example/app/" << false;
        QTest::newRow("unusable setting") << QStringList() << "not a url"
                                          << "http://127.0.0.1:8080/" << false;
        QTest::newRow("option wins") << QStringList{"--base-url", "http://10.0.0.2:9000"} << "https://velkari.example/"
                                     << "http://10.0.0.2:9000/" << false;
        QTest::newRow("option with =") << QStringList{"--base-url=http://h:1/x/"} << QString() << "http://h:1/x/"
                                       << false;
        QTest::newRow("relative") << QStringList{"--base-url", "velkari.example"} << QString() << QString() << true;
        QTest::newRow("other scheme") << QStringList{"--base-url", "file:///etc/passwd"} << QString() << QString()
                                      << true;
        QTest::newRow("missing value") << QStringList{"--base-url"} << QString() << QString() << true;
        QTest::newRow("unknown option") << QStringList{"--verbose"} << QString() << QString() << true;
        QTest::newRow("stray word") << QStringList{"extra"} << QString() << QString() << true;
    }

    void startOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(QString, baseUri);
        QFETCH(bool, usageError);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        if (!setting.isEmpty())
            settings.setValue(QStringLiteral("baseUri"), setting);
        const StartOptions options = parseStartOptions(QStringList{QStringLiteral("velkari")} + arguments, settings);
        QCOMPARE(!options.usageError.isEmpty(), usageError);
        if (!usageError)
            QCOMPARE(options.baseUri, QUrl(baseUri));
    }

    void helpIsShown()
    {
        QSettings settings(QTemporaryDir().filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        const StartOptions options = parseStartOptions({QStringLiteral("velkari"), QStringLiteral("--help")}, settings);
        QVERIFY(options.helpShown);
        QVERIFY(options.helpText.contains(QStringLiteral("--base-url")));
    }

    void qtMessagesBecomeOneLine_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("own log") << QByteArray("velkari") << "Realtime start failed: x"
                                 << "Realtime start failed: x";
        QTest::newRow("plain qDebug") << QByteArray("default") << "hello"
                                      << "hello";
        QTest::newRow("QML error, several lines")
            << QByteArray("qt.qml.binding") << "file.qml:3: TypeError:\n    Cannot read property\n"
            << "qt.qml.binding: file.qml:3: TypeError: Cannot read property";
    }

    void qtMessagesBecomeOneLine()
    {
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(QString, line);
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        QCOMPARE(debugLogLine(QtWarningMsg, context, message), line);
    }

    // The client as the entry builds it: a restored session shows the home
    // shell, pictures go through the signed-in client, sign-out shows the
    // sign-in screen.
    void restoredSessionThroughTheViews()
    {
        QTemporaryDir data;
        devserver::DevServer::Options serverOptions;
        serverOptions.dataDir = data.path();
        devserver::DevServer server(serverOptions);
        QVERIFY(server.start());
        const QString email = QStringLiteral("ayse@example.test");
        const QString password = QStringLiteral("parola-1234");
        QVERIFY(server.createUser(email, password, QStringLiteral("Ayşe")).id > 0);

        auto store = std::make_shared<MemoryKeyValueStore>();
        auto keys = std::make_shared<FixedKeySource>(QByteArray(32, 'k'));
        {
            VelkariApi earlierRun(store, createVelkariHttpClient(), keys, server.baseUrl());
            run(earlierRun.loadSession());
            run(earlierRun.login(email, password, loginCode(earlierRun)));
        }

        AppServices services(store, server.baseUrl(), keys);
        QQmlApplicationEngine engine;
        QObject *window = mountScreens(engine, services.controller.get());
        QVERIFY(window);
        QObject *gate = window->property("gate").value<QObject *>();
        QVERIFY(gate);
        QCOMPARE(gate->property("screen").toString(), QStringLiteral("loading"));

        run(services.controller->bootstrap());
        QTRY_COMPARE(gate->property("screen").toString(), QStringLiteral("home"));
        // Pictures go through the signed-in client: relative ones resolve against its server.
        QCOMPARE(PictureLoader::shared().normalized(QStringLiteral("uploads/a.png")),
                 services.api->resolveUrl(QStringLiteral("uploads/a.png")).toString());

        run(services.controller->logout());
        QTRY_COMPARE(gate->property("screen").toString(), QStringLiteral("signIn"));
    }
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
