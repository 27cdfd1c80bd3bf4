// The client on the desktop, in a real window on the X server and a private
// session bus with stand-ins for the notification server and the tray host:
// what a system notification carries, that only its server's click counts,
// that the click brings the window and the chat up, the tray's unread total
// and its "Çıkış", and, with both preferences at their defaults, no
// notification and a close that quits.
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QQuickItem>

#include "api/http_client_factory.h"
#include "app/app_services.h"
#include "app/dbus_notification_presenter.h"
#include "app/desktop_integration.h"
#include "app/tray_notification_presenter.h"
#include "dev_server.h"
#include "desktop_stand_ins.h"
#include "task_runner.h"

using namespace velkari;
using namespace velkari::test;

namespace {
template <typename T> T run(QCoro::Task<T> task)
{
    return runTask(std::move(task), std::chrono::seconds(20));
}

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler &testlibHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
// Every message is kept for the checks and still printed.
void collectLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logLines().append(message);
    if (testlibHandler())
        testlibHandler()(type, context, message);
}
QStringList logStartingWith(const QString &prefix)
{
    QStringList out;
    for (const QString &line : logLines())
        if (line.startsWith(prefix))
            out.append(line.mid(prefix.size()));
    return out;
}

// Runs the application's event loop after `step` until something quits it.
// False when it was still running after a generous minute.
bool quitsAfter(const std::function<void()> &step)
{
    bool stillRunning = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&stillRunning] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    guard.start(60000);
    QTimer::singleShot(0, step);
    QCoreApplication::exec();
    return !stillRunning;
}

DesktopNotice notice(quint64 id, const QString &title, const QString &body)
{
    DesktopNotice n;
    n.id = id;
    n.title = title;
    n.body = body;
    return n;
}

const QStringList kMarkupServer{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};

// The client as the entry builds it, signed in as Ayşe with a restored
// session, its window shown; Ali writes through a client of his own.
struct Client {
    QTemporaryDir data;
    std::unique_ptr<devserver::DevServer> server;
    QString ayseCode;
    QString aliCode;
    qint64 ayseId = 0;
    qint64 aliId = 0;
    std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
    std::unique_ptr<QWindow> elsewhere; // another window, with the keyboard
    std::unique_ptr<VelkariApi> ali;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    std::unique_ptr<DesktopIntegration> desktop;

    Client(bool notifications, bool closeToTray)
    {
        devserver::DevServer::Options options;
        options.dataDir = data.path();
        server = std::make_unique<devserver::DevServer>(options);
        QVERIFY(server->start());
        const auto ayse = server->createUser(QStringLiteral("ayse@example.test"), QStringLiteral("parola-1234"),
                                             QStringLiteral("Ayşe"));
        const auto aliUser = server->createUser(QStringLiteral("ali@example.test"), QStringLiteral("parola-1234"),
                                                QStringLiteral("Ali"));
        ayseCode = ayse.velkariCode;
        aliCode = aliUser.velkariCode;
        ayseId = ayse.id;
        aliId = aliUser.id;
        QVERIFY(server->makeFriends(ayse.id, aliUser.id));

        auto keys = std::make_shared<FixedKeySource>(QByteArray(32, 'k'));
        signIn(store, keys, QStringLiteral("ayse@example.test"));
        ali = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(), keys,
                                           server->baseUrl());
        run(ali->loadSession());
        run(ali->login(QStringLiteral("ali@example.test"), QStringLiteral("parola-1234"), loginCode(*ali)));

        services = std::make_unique<AppServices>(store, server->baseUrl(), keys);
        services->controller->preferences()->setDesktopNotifications(notifications);
        services->controller->preferences()->setCloseToTray(closeToTray);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = qobject_cast<QQuickWindow *>(mountScreens(*engine, services->controller.get()));
        QVERIFY(window);
        desktop
            = std::make_unique<DesktopIntegration>(services->controller.get(), services->notifications.get(), window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        run(services->controller->bootstrap());
        QTRY_COMPARE(gate()->property("screen").toString(), QStringLiteral("home"));
        QTRY_VERIFY_WITH_TIMEOUT(services->realtime->connected(), 10000);
        run(services->controller->refreshDashboard(true));
    }
    ~Client()
    {
        desktop.reset();
        engine.reset();
        services.reset();
    }

    static QString loginCode(VelkariApi &api)
    {
        return run(api.securityCode(QStringLiteral("login"))).data->code().value_or(QString());
    }
    void signIn(const std::shared_ptr<MemoryKeyValueStore> &store, const std::shared_ptr<FixedKeySource> &keys,
                const QString &email)
    {
        VelkariApi earlierRun(store, createVelkariHttpClient(), keys, server->baseUrl());
        run(earlierRun.loadSession());
        run(earlierRun.login(email, QStringLiteral("parola-1234"), loginCode(earlierRun)));
    }

    QObject *gate() const { return window->property("gate").value<QObject *>(); }
    QObject *router() const { return window->property("router").value<QObject *>(); }
    int depth() const { return router()->property("depth").toInt(); }
    // The partner's code of the direct chat on top (pushed, or in the wide
    // window's conversation pane when nothing is pushed), "" when another page is.
    QString chatOnTop() const
    {
        QObject *page = router()->property("currentItem").value<QObject *>();
        if (page && depth() == 1) {
            for (QObject *candidate : page->findChildren<QObject *>()) {
                if (candidate->property("embedded").toBool() && candidate->property("chatState").isValid()) {
                    page = candidate;
                    break;
                }
            }
        }
        QObject *state = page ? page->property("chatState").value<QObject *>() : nullptr;
        if (!state || !state->inherits("velkari::DirectChatPageState"))
            return QString();
        return state->property("partner").value<AppUser>().velkariCode();
    }
    void aliWrites(const QString &text) { run(ali->sendMessage(std::nullopt, text, std::nullopt, ayseCode)); }
    QObject *offerLoader() const { return window->findChild<QObject *>(QStringLiteral("notificationOfferLoader")); }
    QObject *offerDialog() const { return offerLoader()->property("item").value<QObject *>(); }

    // The user is in another window: this one is not active.
    void lookElsewhere()
    {
        elsewhere = std::make_unique<QWindow>();
        elsewhere->resize(200, 120);
        elsewhere->show();
        elsewhere->requestActivate();
        QTRY_VERIFY(elsewhere->isActive());
        QTRY_VERIFY(!window->isActive());
    }
    // And back in this one.
    void lookHere()
    {
        elsewhere.reset();
        window->requestActivate();
        QTRY_VERIFY(window->isActive());
    }
};
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<TrayHost> m_tray;

private slots:
    void initTestCase()
    {
        testlibHandler() = qInstallMessageHandler(&collectLog);
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus (dbus-run-session)");
        // Before anything asks Qt for a tray: it remembers the first answer.
        m_tray = std::make_unique<TrayHost>();
        QVERIFY(m_tray->registered());
    }
    void cleanupTestCase() { m_tray.reset(); }
    void init() { logLines().clear(); }

    // What the notification server is asked to show; markup in other users'
    // texts stays text where the server would read it.
    void notifyCarriesTheNotice_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("server reads markup") << kMarkupServer << "&lt;b&gt;Ali&lt;/b&gt; &amp; &lt;a href='x'&gt;";
        QTest::newRow("plain text server")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body")} << "<b>Ali</b> & <a href='x'>";
    }

    void notifyCarriesTheNotice()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        NotificationServer server(capabilities);
        QVERIFY(server.registered());
        DBusNotificationPresenter presenter;
        presenter.present(notice(1, QStringLiteral("Ali <i>"), QStringLiteral("<b>Ali</b> & <a href='x'>")));
        QTRY_COMPARE(server.calls.size(), 1);
        const NotifyCall call = server.calls.first();
        qInfo().noquote() << call.describe();
        QCOMPARE(call.appName, QStringLiteral("Velkari"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, QStringLiteral("Ali <i>")); // the summary is never markup
        QCOMPARE(call.body, body);
        QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Sohbeti aç")}));
        QCOMPARE(call.expireTimeout, -1);
    }

    // Only the notification server's own "default" action for one of ours is a click.
    void onlyTheServersClickOnOursCounts()
    {
        NotificationServer server(kMarkupServer);
        DBusNotificationPresenter presenter;
        QSignalSpy activated(&presenter, &NotificationPresenter::activated);
        presenter.present(notice(7, QStringLiteral("Ali"), QStringLiteral("Merhaba")));
        presenter.present(notice(8, QStringLiteral("Proje"), QStringLiteral("Ali: Toplantı")));
        QTRY_COMPARE(server.calls.size(), 2);
        const uint first = server.calls.at(0).id;
        const uint second = server.calls.at(1).id;

        sendAsStranger(first, QStringLiteral("default")); // another program posing as the server
        emit server.ActionInvoked(first, QStringLiteral("reply")); // another action
        emit server.ActionInvoked(second + 100, QStringLiteral("default")); // another program's notification
        server.flush();
        drain();
        QCOMPARE(activated.size(), 0);

        server.click(second);
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toULongLong(), 8u);
        // Once the server has closed it, a late click is not ours any more.
        server.CloseNotification(first);
        server.click(first);
        server.flush();
        drain();
        QCOMPARE(activated.size(), 1);
    }

    // No server on the bus: a line in the log, nothing else.
    void noServerIsLogged()
    {
        DBusNotificationPresenter presenter;
        presenter.present(notice(1, QStringLiteral("Ali"), QStringLiteral("Merhaba")));
        QTRY_COMPARE(logStartingWith(QStringLiteral("System notification skipped: ")).size(), 1);
        QCOMPARE(logStartingWith(QStringLiteral("Notification server capabilities skipped: ")).size(), 1);
    }

    // Where the tray's messages carry notifications (Windows), a click on
    // the latest message opens the latest notice.
    void trayMessagesOpenTheLatestNotice()
    {
        NotificationServer server(kMarkupServer);
        AppTray tray(nullptr);
        tray.setWanted(true);
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        TrayNotificationPresenter presenter(tray.icon());
        QSignalSpy activated(&presenter, &NotificationPresenter::activated);
        presenter.present(notice(3, QStringLiteral("Ali"), QStringLiteral("Merhaba")));
        presenter.present(notice(4, QStringLiteral("Veli"), QStringLiteral("Selam")));
        emit tray.icon()->messageClicked();
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toULongLong(), 4u);
    }

    // A burst from one person while the window is not active: one
    // notification, replaced as the messages arrive, ending with the count
    // and the latest text; the title counts them, the taskbar entry flashes.
    void burstGivesOneNotification()
    {
        NotificationServer server(kMarkupServer);
        Client client(true, false);
        if (QTest::currentTestFailed())
            return;
        client.lookElsewhere();
        QSignalSpy attention(client.desktop.get(), &DesktopIntegration::attentionAsked);
        client.aliWrites(QStringLiteral("Mesaj 1"));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls.size(), 1, 10000);
        QCOMPARE(server.calls.first().body, QStringLiteral("Mesaj 1"));
        constexpr int kBurst = 41;
        for (int i = 2; i <= kBurst; ++i)
            QVERIFY(client.server->sendTextMessage(client.aliId, client.ayseId, QStringLiteral("Mesaj %1").arg(i)) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            logStartingWith(QStringLiteral("Notification skipped on this desktop platform: ")).size(), kBurst, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(server.calls.last().body == QStringLiteral("%1 yeni mesaj\nMesaj %1").arg(kBurst),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(client.window->title(), QStringLiteral("Velkari (%1)").arg(kBurst), 20000);
        const uint first = server.calls.first().id;
        QCOMPARE(server.calls.first().replacesId, 0u);
        QVERIFY(server.calls.size() > 1);
        for (const NotifyCall &call : std::as_const(server.calls)) {
            QCOMPARE(call.summary, QStringLiteral("Ali"));
            QCOMPARE(call.id, first);
        }
        for (qsizetype i = 1; i < server.calls.size(); ++i)
            QCOMPARE(server.calls.at(i).replacesId, first);
        QCOMPARE(server.openCount(), 1);
        qInfo().noquote() << QStringLiteral("Notify calls for %1 messages: %2").arg(kBurst).arg(server.calls.size());
        // Each send waited for the answer before it: far fewer than the messages.
        QVERIFY2(server.calls.size() < kBurst, qPrintable(QString::number(server.calls.size())));
        QVERIFY(attention.size() >= 1);

        // Put away by the user, the next message is a notification of its own, counted anew.
        server.dismiss(first);
        server.flush();
        drain();
        client.aliWrites(QStringLiteral("Bir tane daha"));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls.last().body, QStringLiteral("Bir tane daha"), 10000);
        QCOMPARE(server.calls.last().replacesId, 0u);
        QVERIFY(server.calls.last().id != first);

        // Back in the window: the title keeps the count until it is read, nothing more pops.
        client.lookHere();
        const qsizetype shown = server.calls.size();
        const qsizetype flashes = attention.size();
        client.aliWrites(QStringLiteral("Pencere açıkken"));
        QTRY_COMPARE_WITH_TIMEOUT(client.window->title(), QStringLiteral("Velkari (%1)").arg(kBurst + 2), 10000);
        drain();
        QCOMPARE(server.calls.size(), shown);
        QCOMPARE(attention.size(), flashes);
    }

    // What pops up: nothing while the window is active, nothing for the
    // user's own message from another client; a message from someone else
    // into a window in the background does, and the title follows the total.
    void whatNotifies_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("ownFirst");
        QTest::addColumn<int>("shown");
        QTest::newRow("window in the background") << false << false << 1;
        QTest::newRow("window active") << true << false << 0;
        QTest::newRow("own message from another client, then Ali's") << false << true << 1;
    }

    void whatNotifies()
    {
        QFETCH(bool, active);
        QFETCH(bool, ownFirst);
        QFETCH(int, shown);
        NotificationServer server(kMarkupServer);
        Client client(true, false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(client.window->title(), QStringLiteral("Velkari"));
        if (active)
            client.lookHere();
        else
            client.lookElsewhere();
        QSignalSpy attention(client.desktop.get(), &DesktopIntegration::attentionAsked);
        if (ownFirst) {
            // As the hub tells every client of Ayşe's about what she wrote on her phone.
            RealtimeMessageChange::Fields own;
            own.eventType = QStringLiteral("message.created");
            own.changeId = QStringLiteral("message:9001");
            own.conversationKind = QStringLiteral("direct");
            own.senderId = client.ayseId;
            own.senderCode = client.ayseCode;
            own.senderName = QStringLiteral("Ayşe");
            own.notificationTitle = QStringLiteral("Ayşe");
            own.notificationBody = QStringLiteral("Telefondan yazdım");
            emit client.services->realtime->changes(RealtimeMessageChange(own));
        }
        client.aliWrites(QStringLiteral("Merhaba"));
        // The sink heard Ali (and only Ali): everything before his message was handled too.
        QTRY_COMPARE_WITH_TIMEOUT(logStartingWith(QStringLiteral("Notification skipped on this desktop platform: ")),
                                  QStringList{QStringLiteral("Ali")}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(client.window->title(), QStringLiteral("Velkari (1)"), 10000);
        if (shown > 0)
            QTRY_COMPARE_WITH_TIMEOUT(server.calls.size(), shown, 10000);
        server.flush();
        drain();
        QCOMPARE(server.calls.size(), shown);
        QCOMPARE(attention.size(), shown);
        if (shown > 0)
            QCOMPARE(server.calls.first().body, QStringLiteral("Merhaba"));

        // Read: the title is back to the name alone.
        const DirectThread thread = run(client.services->api->directThread(client.aliCode));
        QVERIFY(!thread.messages().isEmpty());
        run(client.services->api->markDirectRead(client.aliCode, thread.messages().last().id()));
        run(client.services->controller->refreshDashboard(true));
        QTRY_COMPARE(client.window->title(), QStringLiteral("Velkari"));
    }

    // "Masaüstü bildirimleri açılsın mı?" after the first sign-in on a machine,
    // answered by keyboard, and not asked again: not after the next sign-in,
    // not by the next start with the same store.
    void notificationsAskedOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("on");
        QTest::newRow("Enter: Bildirimleri aç") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape: not now") << int(Qt::Key_Escape) << false;
        QTest::newRow("Tab to \"Şimdi değil\", Space") << int(Qt::Key_Tab) << false;
    }

    void notificationsAskedOnce()
    {
        QFETCH(int, key);
        QFETCH(bool, on);
        NotificationServer server(kMarkupServer);
        Client client(false, false);
        if (QTest::currentTestFailed())
            return;
        client.lookHere();
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = client.offerDialog()) != nullptr);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Masaüstü bildirimleri açılsın mı?"));
        QQuickItem *focused = nullptr;
        QTRY_VERIFY((focused = client.window->activeFocusItem()) != nullptr
                    && focused->objectName() == QStringLiteral("acceptButton"));
        QCOMPARE(focused->property("text").toString(), QStringLiteral("Bildirimleri aç"));
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        QTRY_VERIFY(client.window->grabWindow().save(QStringLiteral(VELKARI_SCREENSHOT_DIR "/notification_offer.png")));
        if (key == Qt::Key_Tab) {
            QTest::keyClick(client.window, Qt::Key_Tab, Qt::ShiftModifier);
            QTRY_COMPARE(client.window->activeFocusItem()->objectName(), QStringLiteral("laterButton"));
            QCOMPARE(client.window->activeFocusItem()->property("text").toString(), QStringLiteral("Şimdi değil"));
            QTest::keyClick(client.window, Qt::Key_Space);
        } else {
            QTest::keyClick(client.window, Qt::Key(key));
        }
        UserPreferences *preferences = client.services->controller->preferences();
        QTRY_VERIFY(preferences->desktopNotificationsOffered());
        QCOMPARE(preferences->desktopNotifications(), on);
        QTRY_VERIFY(!dialog->property("opened").toBool());

        // The next sign-in does not ask.
        run(client.services->controller->logout());
        QTRY_COMPARE(client.gate()->property("screen").toString(), QStringLiteral("signIn"));
        QCOMPARE(client.offerLoader()->property("asking").toBool(), false);
        VelkariApi &api = *client.services->api;
        run(client.services->controller->login(QStringLiteral("ayse@example.test"), QStringLiteral("parola-1234"),
                                               Client::loginCode(api)));
        QTRY_COMPARE(client.gate()->property("screen").toString(), QStringLiteral("home"));
        QCOMPARE(client.offerLoader()->property("asking").toBool(), false);
        // Nor the next start on this machine.
        UserPreferences nextStart;
        nextStart.useStore(client.store);
        QVERIFY(!nextStart.offerDesktopNotifications());
        QCOMPARE(nextStart.desktopNotifications(), on);
    }

    // The tray cannot replace its message: a conversation gets one while it
    // is up, and what came meanwhile follows as one, the newest; another
    // conversation is not held up.
    void trayMessagesHoldABurst()
    {
        NotificationServer server(kMarkupServer);
        AppTray tray(nullptr);
        tray.setWanted(true);
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        TrayNotificationPresenter presenter(tray.icon());
        presenter.setHoldTime(200);
        for (int i = 1; i <= 10; ++i) {
            DesktopNotice n = notice(quint64(i), QStringLiteral("Ali"), QStringLiteral("Mesaj %1").arg(i));
            n.thread = QStringLiteral("direct:ALI");
            presenter.present(n);
        }
        DesktopNotice other = notice(11, QStringLiteral("Veli"), QStringLiteral("Selam"));
        other.thread = QStringLiteral("direct:VELI");
        presenter.present(other);
        QCOMPARE(presenter.held(), 1);
        QTRY_COMPARE(presenter.held(), 0);
        QTRY_COMPARE(server.calls.size(), 3);
        QStringList bodies;
        for (const NotifyCall &call : std::as_const(server.calls))
            bodies.append(call.summary + QLatin1Char(':') + call.body);
        QCOMPARE(
            bodies,
            (QStringList{QStringLiteral("Ali:Mesaj 1"), QStringLiteral("Veli:Selam"), QStringLiteral("Ali:Mesaj 10")}));
    }

    // Both preferences at their defaults: the log line only, no tray icon,
    // and closing the window ends the application.
    void defaultsChangeNothing()
    {
        NotificationServer server(kMarkupServer);
        Client client(false, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!client.desktop->tray()->icon()->isVisible());
        client.aliWrites(QStringLiteral("Merhaba"));
        QTRY_COMPARE_WITH_TIMEOUT(logStartingWith(QStringLiteral("Notification skipped on this desktop platform: ")),
                                  QStringList{QStringLiteral("Ali")}, 10000);
        drain();
        QCOMPARE(server.calls.size(), 0);

        QVERIFY(quitsAfter([&client] { client.window->close(); }));
        QVERIFY(!client.window->isVisible());
    }

    // Both on: the notification shows Ali's message; the window closes to
    // the tray, whose tooltip counts the unread message; a click on the
    // notification brings the window back with Ali's chat on top; "Çıkış" quits.
    void clickBringsTheChatBackFromTheTray()
    {
        NotificationServer server(kMarkupServer);
        Client client(true, true);
        if (QTest::currentTestFailed())
            return;
        AppTray *tray = client.desktop->tray();
        QVERIFY(tray->icon()->isVisible());
        QCOMPARE(tray->icon()->toolTip(), QStringLiteral("Velkari"));
        QTRY_VERIFY(!m_tray->items().isEmpty()); // the icon registered with the tray host
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

        client.lookElsewhere();
        client.aliWrites(QStringLiteral("Merhaba\n<b>dünya</b>"));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls.size(), 1, 10000);
        const NotifyCall call = server.calls.first();
        qInfo().noquote() << call.describe();
        QCOMPARE(call.summary, QStringLiteral("Ali"));
        QCOMPARE(call.body, QStringLiteral("Merhaba &lt;b&gt;dünya&lt;/b&gt;"));
        QTRY_COMPARE_WITH_TIMEOUT(tray->icon()->toolTip(), QStringLiteral("Velkari: 1 okunmamış mesaj"), 10000);

        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        client.window->close();
        QTRY_VERIFY(!client.window->isVisible());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QCOMPARE(lastClosed.size(), 0);
        QCOMPARE(client.depth(), 1);

        server.click(call.id);
        QTRY_VERIFY(client.window->isVisible());
        QTRY_VERIFY(client.window->isActive());
        QTRY_COMPARE(client.chatOnTop(), client.aliCode);
        // The window is wide: the chat opens beside the list, not as a page above it.
        QCOMPARE(client.depth(), 1);
        QTRY_VERIFY(!client.router()->property("busy").toBool()); // the page has slid in
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        QTRY_VERIFY(
            client.window->grabWindow().save(QStringLiteral(VELKARI_SCREENSHOT_DIR "/chat_from_notification.png")));

        // Hidden again, "Çıkış" in the tray's menu ends the application.
        client.window->close();
        QTRY_VERIFY(!client.window->isVisible());
        QVERIFY(quitsAfter([tray] { tray->quitAction()->trigger(); }));
        QCOMPARE(logStartingWith(QStringLiteral("Quit from the tray")).size(), 1);
    }
};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
