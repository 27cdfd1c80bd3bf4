// The entry's parts: the command line, the debug-log lines of Qt messages,
// and the whole composition (services, views, session) against the
// development server.
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "api/http_client_factory.h"
#include "app/app_services.h"
#include "app/app_tray.h"
#include "app/desktop_integration.h"
#include "dev_server.h"
#include "app/error_hooks.h"
#include "picture_loader.h"
#include "app/start_options.h"
#include "models/ignore_future.h"
#include "task_runner.h"

using namespace velkari;

namespace {
// Tests the start-up pieces one by one and then put together. Table-driven cases hand argument
// lists and a temporary settings file to parseStartOptions and compare the parsed result, while
// smaller ones check log lines and the tray badge. The two composition cases build AppServices on
// an in-memory store, mount the QML screens on its controller and watch the window's state. For
// the restored session, an earlier client signs in first and leaves its session in the store that
// the services then read. Coroutines are driven to their end with a limit of twenty seconds.
template <typename T> T run(QCoro::Task<T> task)
{
    return test::runTask(std::move(task), std::chrono::seconds(20));
}

// The code that a login needs comes back in the server's own answer, so a test can sign in
// unaided. An answer without a code gives an empty string.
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
        // An empty setting means that none is stored. The expected baseUri is compared only in
        // rows without a usage error.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("baseUri");
        QTest::addColumn<bool>("usageError");
        QTest::newRow("default") << QStringList() << QString() << "http://127.0.0.1:8080/" << false;
        // The slash is added because relative URLs resolve against the last one: without it, "x"
        // would resolve to /x and lose "app".
        QTest::newRow("setting") << QStringList() << "https://velkari.example/app"
                                 << "https://velkari.example/app/" << false;
        // A bad stored value falls back to the default silently, whereas a bad value on the
        // command line, as in the rows further down, is a usage error.
        QTest::newRow("unusable setting") << QStringList() << "not a url"
                                          << "http://127.0.0.1:8080/" << false;
        QTest::newRow("option wins") << QStringList{"--base-url", "http://10.0.0.2:9000"} << "https://velkari.example/"
                                     << "http://10.0.0.2:9000/" << false;
        QTest::newRow("option with =") << QStringList{"--base-url=http://h:1/x/"} << QString() << "http://h:1/x/"
                                       << false;
        // Without a scheme this parses as a relative path, not as a host, so it cannot serve as a
        // base address.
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
        // The key is left out altogether for an empty setting, so these rows test a missing value
        // and not a stored empty one.
        if (!setting.isEmpty())
            settings.setValue(QStringLiteral("baseUri"), setting);
        // The list begins with the program name, as QCoreApplication::arguments() does.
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

    void audioOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The enums travel as int so that -1 can mark a row that must be refused; the tone and
        // sink of such a row are placeholders.
        QTest::addColumn<int>("source"); // webrtc::AudioConfig::Source, -1: a usage error
        QTest::addColumn<double>("tone");
        QTest::addColumn<int>("sink");
        const int system = int(webrtc::AudioConfig::Source::System);
        const int tone = int(webrtc::AudioConfig::Source::TestTone);
        const int play = int(webrtc::AudioConfig::Sink::System);
        const int measure = int(webrtc::AudioConfig::Sink::Measure);
        QTest::newRow("default") << QStringList() << system << 440.0 << play;
        QTest::newRow("tone and measure")
            << QStringList{"--audio-source", "tone:660", "--audio-sink", "measure"} << tone << 660.0 << measure;
        // The tone keeps its default of 440 even when the source is the system and no tone is
        // asked for.
        QTest::newRow("system named") << QStringList{"--audio-source=system", "--audio-sink=system"} << system << 440.0
                                      << play;
        QTest::newRow("tone too low") << QStringList{"--audio-source", "tone:5"} << -1 << 0.0 << 0;
        QTest::newRow("tone not a number") << QStringList{"--audio-source", "tone:la"} << -1 << 0.0 << 0;
        // Naming a particular device is refused; the accepted rows use just "system" and "tone:"
        // with a frequency.
        QTest::newRow("device name") << QStringList{"--audio-source", "hw:0"} << -1 << 0.0 << 0;
        QTest::newRow("unknown sink") << QStringList{"--audio-sink", "speaker"} << -1 << 0.0 << 0;
    }

    void audioOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, source);
        QFETCH(double, tone);
        QFETCH(int, sink);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        const StartOptions options = parseStartOptions(QStringList{QStringLiteral("velkari")} + arguments, settings);
        QCOMPARE(options.usageError.isEmpty(), source >= 0);
        // After a usage error the audio values are not looked at.
        if (source < 0)
            return;
        QCOMPARE(int(options.audio.source), source);
        QCOMPARE(options.audio.toneFrequency, tone);
        QCOMPARE(int(options.audio.sink), sink);
    }

    // Each profile has its own settings and its own session file; the
    // platform's settings are not read then.
    void profileKeepsStateApart()
    {
        QTemporaryDir dir;
        QSettings platform(dir.filePath(QStringLiteral("platform.ini")), QSettings::IniFormat);
        platform.setValue(QStringLiteral("baseUri"), QStringLiteral("https://platform.example/"));
        const QString first = dir.filePath(QStringLiteral("birinci/profil"));
        const QString second = dir.filePath(QStringLiteral("ikinci"));
        // The temporary QSettings writes its file when it is destroyed at the end of this
        // statement, so the value is on disk before the options are parsed.
        QSettings(profileSettingsFile(first), QSettings::IniFormat)
            .setValue(QStringLiteral("baseUri"), QStringLiteral("http://10.0.0.7:8080"));
        const StartOptions a = parseStartOptions({"velkari", "--profile", first}, platform);
        const StartOptions b = parseStartOptions({"velkari", "--profile", second}, platform);
        QVERIFY2(a.usageError.isEmpty(), qPrintable(a.usageError));
        QCOMPARE(a.baseUri, QUrl(QStringLiteral("http://10.0.0.7:8080/")));
        // The second profile has no stored address and gets the built-in default, not
        // platform.example, which shows that the platform's settings were passed over.
        QCOMPARE(b.baseUri, QUrl(QStringLiteral("http://127.0.0.1:8080/")));
        // Nothing in this test creates the second folder, so parsing the options must have done
        // it.
        QVERIFY(QDir(second).exists());
        QVERIFY(profileSessionFile(a.profileDir) != profileSessionFile(b.profileDir));

        // What one client stores the other does not see.
        SettingsKeyValueStore(profileSessionFile(a.profileDir))
            .set(QStringLiteral("velkari.user"), QStringLiteral("x"));
        // Each access builds a new store object, so the value has to outlast the object that wrote
        // it.
        QCOMPARE(SettingsKeyValueStore(profileSessionFile(a.profileDir)).get(QStringLiteral("velkari.user")),
                 std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(SettingsKeyValueStore(profileSessionFile(b.profileDir)).get(QStringLiteral("velkari.user")),
                 std::nullopt);

        const QString file = dir.filePath(QStringLiteral("a-file"));
        // Opening for writing creates the file, and the temporary closes it again at once. A
        // profile has to be a folder, so a path already taken by a file must give a usage error.
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(!parseStartOptions({"velkari", "--profile", file}, platform).usageError.isEmpty());
    }

    void qtMessagesBecomeOneLine_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        // The client's own category and Qt's "default" add no prefix; another category, as in the
        // last row, is put in front with a colon.
        QTest::newRow("own log") << QByteArray("velkari") << "Realtime start failed: x"
                                 << "Realtime start failed: x";
        QTest::newRow("plain qDebug") << QByteArray("default") << "hello"
                                      << "hello";
        // The line break and the indentation after "TypeError:" shrink to one space, and the final
        // line break is dropped.
        QTest::newRow("QML error, several lines")
            << QByteArray("qt.qml.binding") << "file.qml:3: TypeError:\n    Cannot read property\n"
            << "qt.qml.binding: file.qml:3: TypeError: Cannot read property";
    }

    void qtMessagesBecomeOneLine()
    {
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(QString, line);
        // The context keeps the bare pointer to the category name, so the byte array must live
        // until the line is built. File and function are null, as they can be in real messages.
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        QCOMPARE(debugLogLine(QtWarningMsg, context, message), line);
    }

    // The client as the entry builds it: a restored session shows the home
    // shell, pictures go through the signed-in client, sign-out shows the
    // sign-in screen.
    void restoredSessionThroughTheViews()
    {
        // Declared before the server so that it is destroyed after it: the folder must exist as
        // long as the server uses it.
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
            // This client lives only in the inner block. Once it is gone, what remains of the
            // sign-in on the client side is what it saved in the store.
            VelkariApi earlierRun(store, createVelkariHttpClient(), keys, server.baseUrl());
            run(earlierRun.loadSession());
            run(earlierRun.login(email, password, loginCode(earlierRun)));
        }

        // It gets the same store and the same key source as the earlier client, so the saved
        // session can be read back.
        AppServices services(store, server.baseUrl(), keys);
        // In the entry's order: the start-up begins before the views are built,
        // so a session read at once opens on the home shell, never on the
        // loading screen, while its first requests are already out.
        ignoreFuture(services.controller->bootstrap(), QStringLiteral("Bootstrap skipped"));
        QQmlApplicationEngine engine;
        QObject *window = mountScreens(engine, services.controller.get());
        QVERIFY(window);
        QObject *gate = window->property("gate").value<QObject *>();
        QVERIFY(gate);
        // Compared at once and not with QTRY_COMPARE: waiting would also accept a window that
        // opened on another screen and changed later.
        QCOMPARE(gate->property("screen").toString(), QStringLiteral("home"));
        // Pictures go through the signed-in client: relative ones resolve against its server.
        QCOMPARE(PictureLoader::shared().normalized(QStringLiteral("uploads/a.png")),
                 services.api->resolveUrl(QStringLiteral("uploads/a.png")).toString());

        run(services.controller->logout());
        // Here waiting is right, since the screen may follow the sign-out a little later.
        QTRY_COMPARE(gate->property("screen").toString(), QStringLiteral("signIn"));
    }

    // The tray icon carries the unread total in a badge at its top right;
    // the rest of the icon stays as it was.
    void trayBadge_data()
    {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("badge");
        QTest::newRow("none") << qint64(0) << false;
        QTest::newRow("three") << qint64(3) << true;
        QTest::newRow("more than 99") << qint64(150) << true;
    }

    void trayBadge()
    {
        QFETCH(qint64, unread);
        QFETCH(bool, badge);
        // A single flat colour makes any pixel that the badge touches stand out.
        QImage base(64, 64, QImage::Format_ARGB32_Premultiplied);
        base.fill(QColor(0x20, 0x80, 0x40));
        const QImage image = AppTray::badgeImage(base, unread);
        QCOMPARE(image.size(), base.size());
        // Image rows count downwards, so (4, 60) is near the bottom left, away from the badge, and
        // (60, 6) near the top right, inside it.
        QCOMPARE(image.pixelColor(4, 60), base.pixelColor(4, 60));
        QCOMPARE(image.pixelColor(60, 6) != base.pixelColor(60, 6), badge);
        // Without unread messages the whole image must be unchanged. The base is converted first
        // so that a mere change of pixel format does not count as a difference.
        QCOMPARE(image == base.convertToFormat(image.format()), !badge);
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        // The real icon is saved for viewing by eye, one file per row (tray_icon_0, _3 and _150);
        // nothing is compared here.
        AppTray::badgeImage(QImage(QStringLiteral(":/qt/qml/Velkari/assets/icon.png")).scaled(64, 64), unread)
            .save(QStringLiteral(VELKARI_SCREENSHOT_DIR "/tray_icon_%1.png").arg(unread));
    }

    // This platform has no tray: with both desktop preferences on, nothing
    // breaks and closing the window still ends the application.
    void withoutATrayClosingQuits()
    {
        // The case depends on this: with a tray present, the close-to-tray preference would be
        // free to keep the application running.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        AppServices services(std::make_shared<MemoryKeyValueStore>(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                             std::make_shared<FixedKeySource>(QByteArray(32, 'k')));
        // Both preferences are set before DesktopIntegration is built, so it finds them on from
        // the start.
        services.controller->preferences()->setDesktopNotifications(true);
        services.controller->preferences()->setCloseToTray(true);
        QQmlApplicationEngine engine;
        auto *window = qobject_cast<QWindow *>(mountScreens(engine, services.controller.get()));
        QVERIFY(window);
        DesktopIntegration desktop(services.controller.get(), services.notifications.get(), window);
        QVERIFY(services.notifications->presenter());
        // The window must really be on screen before it is closed, since the application is to end
        // because its last visible window goes away.
        QTRY_VERIFY(window->isExposed());

        bool stillRunning = false;
        QTimer guard;
        guard.setSingleShot(true);
        // If closing does not end the application, exec() below would block forever. After a
        // minute this guard records that and leaves the loop itself, so the test fails instead of
        // hanging.
        connect(&guard, &QTimer::timeout, this, [&stillRunning] {
            stillRunning = true;
            QCoreApplication::exit(1);
        });
        guard.start(60000);
        // The close waits for the event loop, because a request to quit made before exec() is
        // running has no effect.
        QTimer::singleShot(0, window, [window] { window->close(); });
        QCoreApplication::exec();
        // The flag tells the two ways out of the loop apart: false means that the close ended it
        // and not the guard.
        QVERIFY(!stillRunning);
        QVERIFY(!window->isVisible());
    }
};

// The QML window and its exposure need a GUI application object, which the guiless variant of this
// macro does not create.
QTEST_MAIN(TestApp)
#include "test_app.moc"
