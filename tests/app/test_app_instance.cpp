// One client per profile, and the window's geometry kept per profile.
#include <QLocalServer>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWindow>
#include <atomic>
#include <QThread>

#include "api/key_value_store.h"
#include "app/single_instance.h"
#include "app/window_geometry.h"

using namespace velkari;

namespace {
// A random UUID stands in for the profile path, so each test claims a name that no running client
// or other test holds.
QString freshName()
{
    return singleInstanceName(QUuid::createUuid().toString());
}

} // namespace

class TestAppInstance : public QObject {
    Q_OBJECT

private slots:
    void namesDifferPerProfile()
    {
        // The same path must give the same name on each call, or a second launch could not find
        // the first one.
        QCOMPARE(singleInstanceName(QStringLiteral("/home/a/p")), singleInstanceName(QStringLiteral("/home/a/p")));
        QVERIFY(singleInstanceName(QStringLiteral("/home/a/p")) != singleInstanceName(QStringLiteral("/home/a/q")));
        QVERIFY(!singleInstanceName(QStringLiteral("/home/a/p")).contains(QStringLiteral("home")));
    }

    void secondLaunchRaisesTheFirst()
    {
        const QString name = freshName();
        SingleInstance first(name);
        QVERIFY(first.claim());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        bool secondClaimed = true;
        std::atomic<bool> done = false;
        // The second claim runs on its own thread while QTRY_VERIFY keeps this thread's event loop
        // turning, so first can react to the launch while claim() is still running.
        std::unique_ptr<QThread> launch(QThread::create([&] {
            SingleInstance second(name);
            secondClaimed = second.claim();
            done = true;
        }));
        launch->start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // The plain bool secondClaimed is read only after wait(), when the thread has ended and
        // can no longer write it.
        launch->wait();
        QVERIFY(!secondClaimed);
        QCOMPARE(raised.count(), 1);
    }

    void profileIsFreeAgainAfterTheFirstEnds()
    {
        const QString name = freshName();
        {
            // The inner scope destroys first before next claims the same name, so the claim must
            // be released by the destructor alone.
            SingleInstance first(name);
            QVERIFY(first.claim());
        }
        SingleInstance next(name);
        QVERIFY(next.claim());
    }

    // A holder that accepts but never answers (frozen, or not ours) does not lock the profile out.
    void silentHolderIsTakenOver()
    {
        const QString name = freshName();
        // Nothing takes connections from this server or writes to them, so a client can connect
        // but gets no reply.
        QLocalServer silent;
        QVERIFY(silent.listen(name));
        std::atomic<bool> done = false;
        bool claimed = false;
        std::unique_ptr<QThread> launch(QThread::create([&] {
            SingleInstance second(name);
            claimed = second.claim();
            done = true;
        }));
        launch->start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        launch->wait();
        QVERIFY(claimed);
    }

    void storedGeometry_data()
    {
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<bool>("valid");
        QTest::newRow("normal") << "10,20,900,700" << true;
        // A screen left of the primary has negative x coordinates, so a minus sign must not make
        // the geometry invalid.
        QTest::newRow("negative place") << "-1900,5,900,700" << true;
        QTest::newRow("too small") << "10,20,50,700" << false;
        QTest::newRow("three numbers") << "10,20,900" << false;
        QTest::newRow("words") << "a,b,c,d" << false;
        QTest::newRow("empty") << "" << false;
    }

    void storedGeometry()
    {
        QFETCH(QString, geometry);
        QFETCH(bool, valid);
        MemoryKeyValueStore store;
        store.set(QStringLiteral("window/geometry"), geometry);
        QCOMPARE(readWindowGeometry(store).has_value(), valid);
        if (!valid)
            return;
        // Valid rows also make the round trip: "10,20,900,700" is parsed, written back and must
        // come out as the identical string.
        writeWindowGeometry(store, *readWindowGeometry(store));
        QCOMPARE(store.get(QStringLiteral("window/geometry")), geometry);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("placed");
        // Two screens side by side; the primary is the left one.
        QTest::newRow("on the primary") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
        QTest::newRow("on the second") << QRect(2000, 100, 800, 600) << QRect(2000, 100, 800, 600);
        // x 5000 lies past the second screen's right edge at 3840, so the window is centred on the
        // primary: (1920-800)/2 = 560 and (1080-600)/2 = 240.
        QTest::newRow("screen gone") << QRect(5000, 100, 800, 600) << QRect(560, 240, 800, 600);
        // The lower half would still show, from y 0 to 299, but with its top edge off screen the
        // window is centred as well.
        QTest::newRow("title bar above") << QRect(100, -300, 800, 600) << QRect(560, 240, 800, 600);
        // The size is cut to the primary's 1920x1080 first, which leaves the centred position at
        // 0,0.
        QTest::newRow("larger than any") << QRect(8000, 0, 3000, 2000) << QRect(0, 0, 1920, 1080);
    }

    void placement()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, placed);
        const QRect primary(0, 0, 1920, 1080);
        QCOMPARE(placeOnScreens(saved, {primary, QRect(1920, 0, 1920, 1080)}, primary), placed);
    }

    void windowComesBackWhereItWas()
    {
        auto store = std::make_shared<MemoryKeyValueStore>();
        {
            QWindow window;
            window.setGeometry(QRect(50, 60, 700, 500));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            WindowGeometryKeeper keeper(&window, store);
            window.setGeometry(QRect(120, 130, 640, 480));
            // The window system may apply a resize later, so the test waits for the new size
            // before saving.
            QTRY_COMPARE(window.geometry().size(), QSize(640, 480));
            keeper.save();
        }
        const std::optional<WindowGeometry> saved = readWindowGeometry(*store);
        QVERIFY(saved);
        // Only the size is compared, since a window manager may choose another position.
        QCOMPARE(saved->normal.size(), QSize(640, 480));
        QVERIFY(!saved->maximized);
        QWindow next;
        next.setGeometry(QRect(0, 0, 300, 300));
        // Constructing the keeper is what restores the geometry: next goes from 300x300 to 640x480
        // without being shown.
        WindowGeometryKeeper keeper(&next, store);
        QCOMPARE(next.geometry().size(), QSize(640, 480));
    }
};

QTEST_MAIN(TestAppInstance)
#include "test_app_instance.moc"
