// The local store against the development server: a restarted client starts
// from it before the server answers, reads offline (messages and pictures),
// leaves nothing behind when the session ends, survives a damaged file, holds
// no readable text and keeps to its bounds.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "api/credential_sealer.h"
#include "controller_fixture.h"
#include "conversation_previews.h"
#include "dashboard_page_state.h"
#include "direct_chat_page_state.h"
#include "picture_loader.h"
#include "scripted_prompts.h"
#include "store/local_store.h"

using namespace velkari;
using namespace velkari::test;

namespace {

// Encodes a picture of one colour in memory. `bytes` is declared before the buffer that writes
// into it, so it outlives the buffer's pointer to it.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(255, 106, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Walks the folder with its subfolders and hidden files, so any side file next to the database
// counts too. A missing or empty folder gives an empty list, which is what the sign-out tests
// compare against.
QStringList filesIn(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    return out;
}

// Compares the code, not the name, because the tests tell accounts apart by it. An empty dashboard
// gives false, so a negated check also holds before anything has loaded.
bool hasContactCode(const ChatDashboard &dashboard, const QString &code)
{
    for (const AppUser &user : dashboard.contacts())
        if (user.velkariCode() == code)
            return true;
    return false;
}

// A client whose store lives in its own folder; restart() builds it anew on
// the same session and folder, as the next start of the app would.
struct StoreFixture : ControllerFixture {
    // Lives as long as the fixture, so the store's file stays in place across stop() and
    // restart(). The destructor's body closes the store before this member removes the folder.
    QTemporaryDir storeDir;
    std::unique_ptr<LocalStore> local;
    ScriptedPrompts prompts;
    // The same source goes to every client the fixture builds, so a file sealed in one run can be
    // opened in the next. A test that wants another source must set it before signIn().
    std::shared_ptr<SessionKeySource> keys = testKeys();

    // A subfolder, so a test can put a file of its own directly in storeDir without
    // filesIn(folder()) counting it.
    QString folder() const { return storeDir.filePath(QStringLiteral("store")); }

    QUrl base; // the proxy's, also once it is shut down

    // Builds the client in the order of its pointers: the store and the realtime service take the
    // API client, and the controller takes all of them. Nothing is loaded yet; the callers run
    // bootstrap() once the store has been handed over.
    void startWithStore()
    {
        // Read on the first start only. The offline test restarts after the proxy has shut down,
        // and the new client must still get the address the old one had.
        if (base.isEmpty())
            base = proxy->baseUrl();
        // `store` is not made anew here, so a second client finds the session of the first in it.
        // That is why restart() is signed in without a login.
        api = std::make_unique<VelkariApi>(store, createVelkariHttpClient(), keys, base);
        local = std::make_unique<LocalStore>(api.get(), folder());
        notifications = std::make_unique<NotificationService>();
        realtime = std::make_unique<RealtimeService>(api.get());
        controller = std::make_unique<VelkariController>(api.get(), notifications.get(), realtime.get());
        controller->useLocalStore(local.get());
        // The picture loader is shared by the whole process, so it has to be pointed at this
        // fixture's client and store on each start; stop() takes both away again.
        PictureLoader::shared().setApi(api.get());
        PictureLoader::shared().setLocalStore(local.get());
    }

    // Goes the full way of a first start: bootstrap without a session, a login code taken from the
    // server's own answer, then the login. It waits for the hub connection, so a test starts with
    // live updates running.
    void signIn(const Account &account)
    {
        startWithStore();
        run(controller->bootstrap());
        const QString code = run(api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(controller->login(account.email, account.password, code));
        QTRY_VERIFY_WITH_TIMEOUT(realtime->connected(), 10000);
    }

    // May run more than once: a test stops the client, restart() stops it again and so does the
    // destructor. The null checks make the later calls harmless, also when nothing was ever
    // started.
    void stop()
    {
        // Waits for queued writes while the whole client still exists. Without it the next start,
        // or a test that edits the file, could find an older state on disk.
        if (local)
            run(local->flushed());
        if (realtime)
            runTask(realtime->stop(), std::chrono::seconds(10));
        // The shared loader outlives the fixture, so its pointers are cleared before the objects
        // behind them are destroyed.
        PictureLoader::shared().setApi(nullptr);
        PictureLoader::shared().setLocalStore(nullptr);
        // The reverse of the building order: the controller goes before the services it points to,
        // and the API client last, because the store and the realtime service were built on it.
        controller.reset();
        realtime.reset();
        notifications.reset();
        local.reset();
        api.reset();
    }

    // The app started again on the stored session; returns once the home shell would show.
    void restart()
    {
        // Tests often hold the dashboard request at the proxy before calling this. bootstrap()
        // then has to finish without that answer, or the run below would be stuck.
        stop();
        startWithStore();
        run(controller->bootstrap());
    }

    // Does what the QML engine would do: sets the properties first and calls componentComplete()
    // last, so the page begins with partner, controller and prompts in place. The page keeps a
    // plain pointer to the controller, so it must be gone before stop(); the tests close it with a
    // block or declare it after the fixture.
    std::unique_ptr<DirectChatPageState> openDirect(const Account &partner)
    {
        auto page = std::make_unique<DirectChatPageState>();
        page->setPartner(QVariantMap{{QStringLiteral("id"), partner.id},
                                     {QStringLiteral("velkariCode"), partner.code},
                                     {QStringLiteral("name"), partner.name}});
        page->setController(controller.get());
        page->setPrompts(&prompts);
        page->componentComplete();
        return page;
    }

    // Runs before any member or the base fixture is destroyed, so the realtime service can still
    // stop properly and the store closes before its folder is removed.
    ~StoreFixture() { stop(); }
};

} // namespace

// Each test builds its own fixture with its own accounts and folder, so they share no stored
// state. The usual pattern is to fill the store online, stop, hold or shut down the proxy, and
// restart: whatever shows up then can only have come from the file.
class TestLocalStore : public QObject {
    Q_OBJECT

private slots:
    void restartShowsTheStoredDashboardBeforeTheServerAnswers()
    {
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        const Account cem = fx.createUser(QStringLiteral("Cem"));
        auto boraApi = fx.otherClient(bora);
        run(boraApi->sendMessage(std::nullopt, QStringLiteral("Yarın görüşürüz"), std::nullopt, ada.code));
        fx.signIn(ada);
        QTRY_VERIFY_WITH_TIMEOUT(hasContactCode(fx.controller->dashboard(), bora.code), 10000);
        {
            // Opening the chat marks Bora's message as read and stores the conversation. The block
            // closes the page before the client is stopped.
            auto page = fx.openDirect(bora);
            QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
        }
        // The read receipt's reload has landed: nothing more changes the dashboard before the stop.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const ChatDashboard now = fx.controller->dashboard();
                return std::all_of(now.contacts().begin(), now.contacts().end(),
                                   [](const AppUser &contact) { return contact.unread() == 0; });
            }(),
            10000);
        run(fx.controller->refreshDashboard(true));
        const ChatDashboard known = fx.controller->dashboard();
        // Checks the encoding by itself first. The comparison after the restart needs the decoded
        // dashboard to equal `known`, so a field lost in encoding shows up here and not as a fault
        // of the store.
        QCOMPARE(decodeDashboard(encodeDashboard(known)), std::optional<ChatDashboard>(known));
        // Meanwhile, while the client is closed, Cem writes.
        fx.stop();
        auto cemApi = fx.otherClient(cem);
        run(cemApi->sendMessage(std::nullopt, QStringLiteral("Merhaba"), std::nullopt, ada.code));

        // Taken after the first client has stopped, so the one extra load expected below belongs
        // to the restarted client.
        const int loadsBefore = fx.proxy->count(QStringLiteral("GET /api/mobile/chats"));
        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        fx.restart();
        // The home shell's first frame: the stored dashboard and previews, the server's still held.
        QVERIFY(fx.controller->signedIn());
        QCOMPARE(fx.controller->dashboard(), known);
        // Cem wrote while the client was closed, so his absence proves that this dashboard is the
        // stored one.
        QVERIFY(!hasContactCode(fx.controller->dashboard(), cem.code));
        const auto preview
            = ConversationPreviews::of(fx.controller.get())->preview(QStringLiteral("direct/") + bora.code);
        QVERIFY(preview);
        QCOMPARE(preview->text, QStringLiteral("Yarın görüşürüz"));
        // The proxy counts a request when it arrives, even while holding it. One more than before
        // means the restarted client did ask the server, though nothing has been answered yet.
        QTRY_COMPARE_WITH_TIMEOUT(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), loadsBefore + 1, 10000);
        // The page as the home shell shows it: Bora's row with its preview, from the store.
        DashboardPageState dashboardPage;
        dashboardPage.setController(fx.controller.get());
        dashboardPage.setPrompts(&fx.prompts);
        // Looks a contact's row up by code and returns a copy, or nothing. The kind is tested
        // first because only then is `user` read. Looking up again each time keeps the check
        // independent of the row's position.
        const auto rowOf = [&dashboardPage](const QString &code) -> std::optional<DashboardRow> {
            for (int i = 0; i < dashboardPage.rows()->rowCount(); ++i)
                if (dashboardPage.rows()->at(i).kind == DashboardRow::Kind::Contact
                    && dashboardPage.rows()->at(i).user->velkariCode() == code)
                    return dashboardPage.rows()->at(i);
            return std::nullopt;
        };
        QTRY_VERIFY(rowOf(bora.code));
        QCOMPARE(rowOf(bora.code)->preview, QStringLiteral("Yarın görüşürüz"));
        // Attached once the stored rows are in the model, so it counts only resets caused by the
        // server's answer.
        QSignalSpy resets(dashboardPage.rows(), &QAbstractItemModel::modelReset);

        fx.proxy->release();
        QTRY_VERIFY_WITH_TIMEOUT(hasContactCode(fx.controller->dashboard(), cem.code), 10000);
        QVERIFY(hasContactCode(fx.controller->dashboard(), bora.code));
        // The server's answer changed rows by key: Cem's came, Bora's stayed, nothing was reset.
        QTRY_VERIFY(rowOf(cem.code));
        QCOMPARE(rowOf(bora.code)->preview, QStringLiteral("Yarın görüşürüz"));
        QCOMPARE(resets.count(), 0);
    }

    // Stores 80 messages, lets an 81st arrive while the client is closed, and checks that the
    // server's page is merged into the stored rows instead of replacing them.
    void openedConversationStartsFromTheStoreAndMergesTheServersPage()
    {
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        auto boraApi = fx.otherClient(bora);
        for (int i = 1; i <= 80; ++i)
            run(boraApi->sendMessage(std::nullopt, QStringLiteral("mesaj %1").arg(i), std::nullopt, ada.code));
        fx.signIn(ada);
        {
            auto page = fx.openDirect(bora);
            QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
            // Loads what the first page left out, so that all 80 rows are in the store. That stays
            // under the limit of 200 messages per conversation.
            run(page->loadOlder());
            QCOMPARE(page->messages()->count(), 80);
        }
        fx.stop();
        run(boraApi->sendMessage(std::nullopt, QStringLiteral("yeni"), std::nullopt, ada.code));

        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/direct"));
        fx.restart();
        // The stored conversations are read just after the dashboard, in the background.
        QVERIFY(run(fx.local->conversation(QStringLiteral("direct/") + bora.code)));
        // The wait above matters: the rows are checked right after this call without giving the
        // event loop time, so the conversation must already have been read from the file.
        auto page = fx.openDirect(bora);
        // At once, before the server answers: all 80 rows kept.
        QCOMPARE(page->messages()->count(), 80);
        QVERIFY(page->hasThread());
        QSignalSpy resets(page->messages(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(page->messages(), &QAbstractItemModel::rowsRemoved);
        fx.proxy->release();
        // 80 stored rows and one new one. The server's page also contains messages that are
        // already stored; if they were not matched with the rows, the count would go past 81.
        QTRY_COMPARE_WITH_TIMEOUT(page->messages()->count(), 81, 10000);
        // The newest page merged in: the older rows stay, nothing was reset or removed.
        QCOMPARE(page->messages()->at(0).content().value_or(QString()), QStringLiteral("mesaj 1"));
        QCOMPARE(page->messages()->at(80).content().value_or(QString()), QStringLiteral("yeni"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 0);
    }

    void offlineStartShowsStoredConversationsAndTheirPictures()
    {
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        auto boraApi = fx.otherClient(bora);
        run(boraApi->sendMessage(std::nullopt, QStringLiteral("Trende okunacak"), std::nullopt, ada.code));
        const ChatMessage photo = run(
            boraApi->sendMessage(UploadFile{QStringLiteral("file"), QStringLiteral("manzara.png"), pngBytes(320, 200)},
                                 QString(), std::nullopt, ada.code));
        QVERIFY(photo.mediaUrl());
        fx.signIn(ada);
        {
            auto page = fx.openDirect(bora);
            QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
            QObject owner;
            // Asks for the picture once while the server is there, which puts it into the store
            // for the offline part. The spy is attached after the request, so the test relies on
            // ready() coming later from the event loop.
            PictureTicket *ticket = PictureLoader::shared().request(*photo.mediaUrl(), QSize(160, 100), &owner);
            QSignalSpy ready(ticket, &PictureTicket::ready);
            QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);
        }

        // The server is gone.
        fx.proxy->shutDown();
        fx.restart();
        QVERIFY(fx.controller->signedIn());
        QVERIFY(hasContactCode(fx.controller->dashboard(), bora.code));
        QVERIFY(run(fx.local->conversation(QStringLiteral("direct/") + bora.code)));
        auto page = fx.openDirect(bora);
        QCOMPARE(page->messages()->count(), 2);
        QCOMPARE(page->messages()->at(0).content().value_or(QString()), QStringLiteral("Trende okunacak"));
        // Loading ends here because the request fails. The checks after it make sure that the
        // failure neither clears the stored rows nor leaves an error on the page.
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 20000);
        QCOMPARE(page->messages()->count(), 2);
        QVERIFY(page->loadError().isEmpty());
        // Offline is said once, by the connection bar, not by a snack on every chat opened.
        QCOMPARE(fx.prompts.snacks.size(), 0);

        QObject owner;
        PictureTicket *ticket = PictureLoader::shared().request(*photo.mediaUrl(), QSize(160, 100), &owner);
        QSignalSpy ready(ticket, &PictureTicket::ready);
        QSignalSpy failed(ticket, &PictureTicket::failed);
        // Waits for either signal, so a failed load is reported by the next line at once and not
        // after the full 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() + failed.count() > 0, 20000);
        QCOMPARE(ready.count(), 1);
        // The original is 320 x 200, so 160 x 100 is exactly half with the same proportions and no
        // rounding is involved.
        QCOMPARE(ready.first().first().value<QImage>().size(), QSize(160, 100));
        QVERIFY(fx.proxy->reopen());
    }

    void fileHoldsNoWordNameOrCode()
    {
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Zümrütanka"));
        const Account bora = fx.createUser(QStringLiteral("Karabaşoğlu"));
        auto boraApi = fx.otherClient(bora);
        const QString words = QStringLiteral("leylekler güneye uçuyor");
        run(boraApi->sendMessage(std::nullopt, words, std::nullopt, ada.code));
        run(boraApi->sendMessage(
            UploadFile{QStringLiteral("file"), QStringLiteral("gizlibelge.txt"), QByteArrayLiteral("icerik")},
            QString(), std::nullopt, ada.code));
        fx.signIn(ada);
        {
            auto page = fx.openDirect(bora);
            QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
        }
        run(fx.local->flushed());
        QVERIFY(!fx.local->filePath().isEmpty());
        // Collects all files of the folder, so text left in a side file of the database would be
        // found as well.
        QByteArray bytes;
        for (const QString &file : filesIn(fx.folder())) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes += f.readAll();
        }
        // Guards the search below: in an empty or nearly empty file no word would be found, and
        // the test would pass without proving anything.
        QVERIFY(bytes.size() > 1000);
        for (const QString &secret :
             {QStringLiteral("leylekler"), QStringLiteral("Zümrütanka"), QStringLiteral("Karabaşoğlu"), bora.code,
              ada.code, bora.email, QStringLiteral("gizlibelge"), QStringLiteral("direct/")}) {
            // Each word is looked for as UTF-8 and then as UTF-16, where a code unit takes two
            // bytes, because SQLite can store text in either form.
            QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!bytes.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)),
                     qPrintable(secret));
        }
        // The file's name is a keyed hash, not the account.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.db$"))
                    .match(QFileInfo(fx.local->filePath()).fileName())
                    .hasMatch());
    }

    void sessionEndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("sign-out") << QStringLiteral("signout");
        QTest::newRow("sign-out with the server down") << QStringLiteral("down");
        QTest::newRow("load refused (403)") << QStringLiteral("refused");
        QTest::newRow("token refresh refused in the API client") << QStringLiteral("refresh");
    }

    // Ends the session in the way the row names and expects the same result each time: signed out,
    // store closed, no file left. A value without a branch of its own, such as "signout", takes
    // the last one, the plain sign-out.
    void sessionEndLeavesNoFile()
    {
        QFETCH(QString, way);
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        auto boraApi = fx.otherClient(bora);
        run(boraApi->sendMessage(std::nullopt, QStringLiteral("selam"), std::nullopt, ada.code));
        fx.signIn(ada);
        {
            auto page = fx.openDirect(bora);
            QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
        }
        run(fx.local->flushed());
        // Makes sure there is a file to remove; otherwise the empty folder at the end would mean
        // nothing.
        QCOMPARE(filesIn(fx.folder()).size(), 1);

        // A ban by an admin makes the server refuse Ada's next dashboard load, and the controller
        // has to end the session because of that answer.
        if (way == QLatin1String("refused")) {
            Account root;
            root.email = QStringLiteral("root@example.test");
            root.password = ada.password;
            fx.server->createUser(root.email, root.password, QStringLiteral("Root"), {}, QStringLiteral("Admin"));
            auto moderator = fx.otherClient(root);
            run(moderator->banUser(ada.id, QStringLiteral("test")));
            run(fx.controller->refreshDashboard());
        } else if (way == QLatin1String("refresh")) {
            // A second client on the same stored session signs out, which ends that session on the
            // server. The first client still holds its old tokens and learns of it only through
            // its next call. That call is expected to throw, so only the state afterwards is
            // checked.
            auto other
                = std::make_unique<VelkariApi>(fx.store, createVelkariHttpClient(), fx.keys, fx.proxy->baseUrl());
            run(other->loadSession());
            run(other->logout());
            other.reset();
            try {
                run(fx.api->me());
            } catch (const std::exception &) {
            }
        } else if (way == QLatin1String("down")) {
            fx.proxy->shutDown();
            run(fx.controller->logout());
            QVERIFY(fx.proxy->reopen());
        } else {
            run(fx.controller->logout());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!fx.controller->signedIn(), 10000);
        run(fx.local->flushed());
        QCOMPARE(filesIn(fx.folder()), QStringList());
        QVERIFY(!fx.local->isOpen());
    }

    void anotherAccountNeverSeesTheFirstOnesStore()
    {
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        const Account cem = fx.createUser(QStringLiteral("Cem"));
        auto boraApi = fx.otherClient(bora);
        run(boraApi->sendMessage(std::nullopt, QStringLiteral("selam"), std::nullopt, ada.code));
        fx.signIn(ada);
        QTRY_VERIFY_WITH_TIMEOUT(hasContactCode(fx.controller->dashboard(), bora.code), 10000);
        run(fx.local->flushed());
        // A file the sign-out could not remove (the process was killed, say).
        const QString adaFile = fx.local->filePath();
        const QString aside = fx.storeDir.filePath(QStringLiteral("aside.db"));
        QVERIFY(QFile::copy(adaFile, aside));
        run(fx.controller->logout());
        run(fx.local->flushed());
        // QFile::copy never overwrites, so success here also proves that the sign-out had removed
        // Ada's file.
        QVERIFY(QFile::copy(aside, adaFile));

        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        // The task is kept instead of being waited for, since Cem's dashboard is held at the
        // proxy. That leaves a moment in which his store is open and only a stored dashboard could
        // be shown.
        auto login = fx.controller->login(cem.email, cem.password, code);
        QTRY_VERIFY_WITH_TIMEOUT(fx.local->isOpen(), 10000);
        run(fx.local->flushed());
        QVERIFY(!hasContactCode(fx.controller->dashboard(), bora.code));
        // Opening Cem's store has to clear away files of other accounts, not just ignore them.
        QVERIFY(!QFile::exists(adaFile));
        QCOMPARE(filesIn(fx.folder()), QStringList{fx.local->filePath()});
        fx.proxy->release();
        // The login must finish before the fixture goes, as it still works on the controller.
        run(std::move(login));
    }

    void damagedStoreIsDroppedAndTheClientStarts_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << QStringLiteral("truncated");
        QTest::newRow("garbage") << QStringLiteral("garbage");
        QTest::newRow("sealed with another key") << QStringLiteral("key");
        QTest::newRow("unknown version") << QStringLiteral("version");
        QTest::newRow("a row moved under another name") << QStringLiteral("swap");
    }

    // Damages the closed file in one of five ways. In each case the client must start signed in,
    // drop the file once with one log line, show nothing from it, and fill a new one that works at
    // the next start.
    void damagedStoreIsDroppedAndTheClientStarts()
    {
        QFETCH(QString, damage);
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        auto boraApi = fx.otherClient(bora);
        for (int i = 0; i < 30; ++i)
            run(boraApi->sendMessage(std::nullopt, QStringLiteral("satır %1").arg(i), std::nullopt, ada.code));
        fx.signIn(ada);
        QTRY_VERIFY_WITH_TIMEOUT(hasContactCode(fx.controller->dashboard(), bora.code), 10000);
        {
            auto page = fx.openDirect(bora);
            QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
        }
        // Noted before stop(), which destroys the store object that knows the path.
        const QString file = fx.local->filePath();
        fx.stop();

        if (damage == QLatin1String("truncated") || damage == QLatin1String("garbage")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            if (damage == QLatin1String("truncated")) {
                QVERIFY(f.resize(size / 2));
            } else {
                QByteArray noise(size, Qt::Uninitialized);
                // Fixed noise, the same on each run: byte 0 is 13, and byte 1 is 7932 & 0xff =
                // 252. It covers the whole length, so the file's header is overwritten too.
                for (qsizetype i = 0; i < noise.size(); ++i)
                    noise[i] = char((i * 7919 + 13) & 0xff);
                f.seek(0);
                f.write(noise);
            }
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            {
                // The query lives in a block of its own, and the handle is emptied after it: Qt
                // wants no query or handle left on a connection when removeDatabase() is called.
                QSqlQuery q(db);
                if (damage == QLatin1String("key")) {
                    // The text is the expected one but sealed with a different key, so the store's
                    // own key cannot open it. This imitates a keyring whose key has changed.
                    CredentialSealer other(QByteArray(32, 'x'));
                    q.prepare(QStringLiteral("UPDATE meta SET value = ? WHERE name = 'check'"));
                    q.addBindValue(other.sealBytes("velkari local store"));
                } else if (damage == QLatin1String("version")) {
                    q.prepare(QStringLiteral("UPDATE meta SET value = 99 WHERE name = 'version'"));
                } else {
                    // The conversation's sealed body under the dashboard's name.
                    q.prepare(QStringLiteral("UPDATE items SET body = (SELECT body FROM items WHERE kind = 3) "
                                             "WHERE kind = 1"));
                }
                QVERIFY(q.exec());
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        }

        LogLines log;
        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        fx.restart();
        // The session is kept apart from this file, so a damaged store must not sign the user out.
        QVERIFY(fx.controller->signedIn());
        // Written on the store's thread, read on this one.
        QTRY_COMPARE(log.startingWith(QStringLiteral("Local store dropped and started fresh: ")).size(), 1);
        // Nothing stored is shown; the server's dashboard comes as without a store.
        QVERIFY(!hasContactCode(fx.controller->dashboard(), bora.code));
        fx.proxy->release();
        QTRY_VERIFY_WITH_TIMEOUT(hasContactCode(fx.controller->dashboard(), bora.code), 10000);
        run(fx.local->flushed());
        QVERIFY(fx.local->isOpen());
        // Still one line: the new file was accepted and not dropped a second time.
        QCOMPARE(log.startingWith(QStringLiteral("Local store dropped and started fresh: ")).size(), 1);

        // Started fresh: the next start has the dashboard again.
        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        fx.restart();
        QVERIFY(hasContactCode(fx.controller->dashboard(), bora.code));
        fx.proxy->release();
    }

    void withoutKeyringThereIsNoStore()
    {
        StoreFixture fx;
        // Set before signIn(), because startWithStore() hands the source to the API client.
        // Signing in must still work; only the store is left out, with one log line and no file.
        fx.keys = std::make_shared<FixedKeySource>(QByteArray(), QStringLiteral("no keyring in this test"));
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        LogLines log;
        fx.signIn(ada);
        QVERIFY(fx.controller->signedIn());
        run(fx.local->flushed());
        QVERIFY(!fx.local->isOpen());
        QCOMPARE(log.startingWith(QStringLiteral("No keyring reachable, no local store is kept")).size(), 1);
        QCOMPARE(filesIn(fx.folder()), QStringList());
    }

    void keepsToItsBounds()
    {
        StoreFixture fx;
        const Account ada = fx.createUser(QStringLiteral("Ada"));
        fx.signIn(ada);
        QTRY_VERIFY_WITH_TIMEOUT(fx.local->isOpen(), 10000);

        // Conversations: at most 30 of at most 200 messages, the least recently opened go first.
        for (int i = 0; i < 35; ++i) {
            // Each conversation has 250 messages with ids of its own: the first gets 1 to 250, the
            // second 1001 to 1250.
            StoredConversation c;
            c.key = QStringLiteral("group/%1").arg(i + 1);
            c.thread = QVariant::fromValue(GroupThread());
            for (int m = 0; m < 250; ++m)
                c.messages.append(ChatMessage::fromJson(QJsonObject{{QStringLiteral("id"), i * 1000 + m + 1},
                                                                    {QStringLiteral("content"), QStringLiteral("x")}}));
            fx.local->keepConversation(c);
            // Flushing after each one makes the order of the loop the order of age, which decides
            // what is dropped.
            run(fx.local->flushed());
        }
        fx.restart();
        int kept = 0;
        for (int i = 1; i <= 35; ++i)
            kept += run(fx.local->conversation(QStringLiteral("group/%1").arg(i))) ? 1 : 0;
        QCOMPARE(kept, LocalStore::conversationLimit);
        // With 35 kept one after another and room for 30, the first five go, so group/5 is the
        // last one dropped.
        QVERIFY(!run(fx.local->conversation(QStringLiteral("group/5"))));
        const std::optional<StoredConversation> newest = run(fx.local->conversation(QStringLiteral("group/35")));
        QVERIFY(newest);
        QCOMPARE(newest->messages.size(), LocalStore::messagesPerConversation);
        QVERIFY(newest->hasMore);
        // Messages were cut off at the old end, so the stored conversation has to say that there
        // is more and continue before its first kept id. A page can then load the missing ones
        // from the server.
        QCOMPARE(newest->nextBeforeId, std::optional<qint64>(newest->messages.first().id()));

        // The size limit: what was used longest ago goes, conversations and pictures alike.
        constexpr qint64 limit = 2 * 1024 * 1024;
        fx.local->setSizeLimit(limit);
        QByteArray noise(200 * 1024, Qt::Uninitialized);
        // Twenty pictures of 200 KiB make about 4000 KiB against a limit of 2048 KiB, so roughly
        // half must go. `i` shifts the pattern, so each picture has different bytes.
        for (int i = 0; i < 20; ++i) {
            for (qsizetype b = 0; b < noise.size(); ++b)
                noise[b] = char((b * 31 + i * 17 + (b >> 8)) & 0xff);
            fx.local->keepPicture(QStringLiteral("http://127.0.0.1/p/%1.png").arg(i), noise);
            run(fx.local->flushed());
        }
        QVERIFY(!run(fx.local->picture(QStringLiteral("http://127.0.0.1/p/0.png"))));
        QVERIFY(run(fx.local->picture(QStringLiteral("http://127.0.0.1/p/19.png"))));
        // The file may be up to 512 KiB over the limit, which leaves room for what the database
        // needs besides the stored bytes.
        QVERIFY(QFileInfo(fx.local->filePath()).size() <= limit + 512 * 1024);
        fx.restart();
        // group/35 was the newest conversation but was used before all the pictures, so it had to
        // make room for them: both kinds share one limit.
        QVERIFY(!run(fx.local->conversation(QStringLiteral("group/35"))));
        QVERIFY(run(fx.local->picture(QStringLiteral("http://127.0.0.1/p/19.png"))));
    }
};

// Runs without a GUI application, so no display is needed. The page states and QImage are used
// here without a window.
QTEST_GUILESS_MAIN(TestLocalStore)
#include "test_local_store.moc"
