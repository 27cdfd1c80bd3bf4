// The whole client in a real window, restarted with the development server
// stopped: it opens on the stored dashboard, opens a stored conversation with
// its messages and its picture, and the connection bar says it is offline.
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "api/http_client_factory.h"
#include "app/app_services.h"
#include "dev_server.h"
#include "network_picture.h"
#include "task_runner.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

using namespace velkari;

namespace {
// Network clients first fill the server with messages and leave a signed-in session behind. Two
// Start objects then run one after the other over the same key-value store, keys, address and
// store folder, the second after the server object is gone. Start builds the services, mounts the
// window and waits for the home screen, and its helpers read the interface through object
// properties and the item tree. Asynchronous calls pass through run, which blocks until the task
// ends, so steps happen in written order. The first Start must show the conversation and its
// picture before it closes, because the second has no server to fetch them from.
template <typename T> T run(QCoro::Task<T> task)
{
    return test::runTask(std::move(task), std::chrono::seconds(20));
}

QString loginCode(VelkariApi &api)
{
    // The answer must carry data, as it is dereferenced directly; only a missing code inside it
    // falls back to an empty string.
    return run(api.securityCode(QStringLiteral("login"))).data->code().value_or(QString());
}

QByteArray landscape()
{
    QImage image(640, 400, QImage::Format_RGB32);
    // The colour changes at row 250 and every channel stays within 0 to 255: row 0 gives (40, 90,
    // 200), row 249 gives (102, 173, 200), row 250 gives (60, 140, 50) and row 399 gives (60, 91,
    // 50).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                y < 250 ? QColor(40 + y / 4, 90 + y / 3, 200) : QColor(60, 140 - (y - 250) / 3, 50));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to infer a format from, so PNG is named.
    image.save(&buffer, "PNG");
    return bytes;
}

// One start of the application over the same session, store folder and address.
struct Start {
    std::unique_ptr<AppServices> services;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Never deleted here; null if the mounted root is not a QQuickWindow.
    QQuickWindow *window = nullptr;

    Start(const std::shared_ptr<MemoryKeyValueStore> &store, const std::shared_ptr<SessionKeySource> &keys,
          const QUrl &base, const QString &folder)
    {
        services = std::make_unique<AppServices>(store, base, keys, folder);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = qobject_cast<QQuickWindow *>(mountScreens(*engine, services->controller.get()));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        run(services->controller->bootstrap());
        // The screen property may change some time after bootstrap returns, so this polls while
        // events are processed.
        QTRY_COMPARE(gate()->property("screen").toString(), QStringLiteral("home"));
    }
    ~Start()
    {
        // Pending store writes must end before the services go, because the next Start opens the
        // same folder.
        if (services && services->localStore)
            run(services->localStore->flushed());
        // The engine goes first, since its QML objects use the controller that the services own.
        engine.reset();
        services.reset();
    }

    QObject *gate() const { return window->property("gate").value<QObject *>(); }
    VelkariController *controller() const { return services->controller.get(); }
    // The direct chat shown in the conversation pane.
    QObject *chatState() const
    {
        // Reading a property an object lacks gives an invalid QVariant, so unrelated children drop
        // out; the first object with both properties wins.
        for (QObject *candidate : window->findChildren<QObject *>())
            if (candidate->property("embedded").toBool() && candidate->property("chatState").isValid())
                return candidate->property("chatState").value<QObject *>();
        return nullptr;
    }
    // Gives -1 when no conversation or model exists yet, which keeps that state apart from an
    // empty conversation's 0.
    int shownMessages() const
    {
        QObject *state = chatState();
        auto *model = state ? state->property("messages").value<QAbstractItemModel *>() : nullptr;
        return model ? model->rowCount() : -1;
    }
    // A message's picture on screen (avatars are smaller): delegates are found through the item tree.
    static bool pictureIn(QQuickItem *item)
    {
        auto *picture = qobject_cast<NetworkPicture *>(item);
        if (picture && picture->status() == NetworkPicture::Ready && picture->isVisible() && picture->height() > 100)
            return true;
        // Depth-first search that stops at the first match.
        const QList<QQuickItem *> children = item->childItems();
        return std::any_of(children.begin(), children.end(), [](QQuickItem *child) { return pictureIn(child); });
    }
    bool pictureShown() const { return pictureIn(window->contentItem()); }
    bool connectionBarShown() const
    {
        QObject *bar = window->findChild<QObject *>(QStringLiteral("connectionBar"));
        return bar && bar->property("visible").toBool();
    }
    void openChatWith(const QString &code)
    {
        // The loop walks a local copy, which stays intact even if the signal makes the controller
        // replace its dashboard. An unknown code emits nothing.
        const ChatDashboard dashboard = controller()->dashboard();
        for (const AppUser &contact : dashboard.contacts())
            if (contact.velkariCode() == code)
                emit controller()->directChatRequested(QVariant::fromValue(contact));
    }
};
} // namespace

class TestOfflineWindow : public QObject {
    Q_OBJECT

private slots:
    void restartWithTheServerStoppedReadsTheStore()
    {
        QTemporaryDir data;
        QTemporaryDir profile;
        devserver::DevServer::Options options;
        options.dataDir = data.path();
        auto server = std::make_unique<devserver::DevServer>(options);
        QVERIFY(server->start());
        // Copied now because the second start needs the same address after the server object is
        // destroyed.
        const QUrl base = server->baseUrl();
        const auto ayse = server->createUser(QStringLiteral("ayse@example.test"), QStringLiteral("parola-1234"),
                                             QStringLiteral("Ayşe Yılmaz"));
        const auto mehmet = server->createUser(QStringLiteral("mehmet@example.test"), QStringLiteral("parola-1234"),
                                               QStringLiteral("Mehmet Demir"));
        const auto zeynep = server->createUser(QStringLiteral("zeynep@example.test"), QStringLiteral("parola-1234"),
                                               QStringLiteral("Zeynep Arslan"));
        QVERIFY(server->makeFriends(ayse.id, mehmet.id));
        QVERIFY(server->makeFriends(ayse.id, zeynep.id));
        // The same keys and store serve the earlier client and both starts, which is how the login
        // made below carries over to them.
        auto keys = std::make_shared<FixedKeySource>(QByteArray(32, 'k'));
        auto store = std::make_shared<MemoryKeyValueStore>();
        {
            VelkariApi earlierRun(store, createVelkariHttpClient(), keys, base);
            run(earlierRun.loadSession());
            run(earlierRun.login(QStringLiteral("ayse@example.test"), QStringLiteral("parola-1234"),
                                 loginCode(earlierRun)));
            for (const QString &email :
                 {QStringLiteral("zeynep@example.test"), QStringLiteral("mehmet@example.test")}) {
                // Each sender gets a store of its own, so its login cannot overwrite Ayşe's
                // session in the shared one.
                VelkariApi other(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(), keys, base);
                run(other.loadSession());
                run(other.login(email, QStringLiteral("parola-1234"), loginCode(other)));
                if (email.startsWith(QLatin1String("zeynep"))) {
                    run(other.sendMessage(std::nullopt, QStringLiteral("Toplantı yarın 10'da"), std::nullopt,
                                          ayse.velkariCode));
                    continue;
                }
                run(other.sendMessage(std::nullopt, QStringLiteral("Dün yürüyüşten bir fotoğraf"), std::nullopt,
                                      ayse.velkariCode));
                // The picture goes out with empty text as a message of its own, so Mehmet's
                // conversation holds three: text, picture, text.
                run(other.sendMessage(UploadFile{QStringLiteral("file"), QStringLiteral("gol.png"), landscape()},
                                      QString(), std::nullopt, ayse.velkariCode));
                run(other.sendMessage(std::nullopt, QStringLiteral("Trende okursun, iyi yolculuklar!"), std::nullopt,
                                      ayse.velkariCode));
            }
        }
        const QString folder = QDir(profile.path()).filePath(QStringLiteral("store"));

        {
            // The inner scope destroys this client, and so flushes its store, before the server is
            // stopped.
            Start online(store, keys, base, folder);
            // openChatWith does nothing for a contact that is not loaded, so the contacts must
            // arrive first.
            QTRY_VERIFY_WITH_TIMEOUT(!online.controller()->dashboard().contacts().isEmpty(), 10000);
            online.openChatWith(mehmet.velkariCode);
            QTRY_COMPARE_WITH_TIMEOUT(online.shownMessages(), 3, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(online.pictureShown(), 10000);
            QVERIFY(!online.connectionBarShown());
        }

        // The server stops; the client starts again.
        server.reset();
        Start offline(store, keys, base, folder);
        QVERIFY(offline.controller()->signedIn());
        // Mehmet and Zeynep. This is checked without waiting, so the contacts must already be
        // there when bootstrap has finished.
        QCOMPARE(offline.controller()->dashboard().contacts().size(), 2);
        offline.openChatWith(mehmet.velkariCode);
        QTRY_COMPARE_WITH_TIMEOUT(offline.shownMessages(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(offline.pictureShown(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(offline.connectionBarShown(), 10000);
        // Counted again once the bar is up, so that noticing the lost connection must not empty or
        // duplicate the list.
        QCOMPARE(offline.shownMessages(), 3);
        // Saving an image does not create missing folders.
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        QTRY_VERIFY(offline.window->grabWindow().save(
            QStringLiteral(VELKARI_SCREENSHOT_DIR "/offline_stored_dashboard_and_conversation.png")));
    }
};

QTEST_MAIN(TestOfflineWindow)
#include "test_offline_window.moc"
