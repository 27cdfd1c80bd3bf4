// Dashboard loads of the controller against the development server: one
// request at a time with one follow-up, and how they meet a sign-out or a
// refusal.
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include "controller_fixture.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// Lets queued work (the deferred `changed`, detached tasks) run.
void settle()
{
    QTest::qWait(50);
}
} // namespace

class TestControllerDashboardLoads : public QObject {
    Q_OBJECT

private slots:
    void overlappingDashboardLoadsMakeOneRequestThenOneFollowUp()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        settle();
        const int before = fx.proxy->count(QStringLiteral("GET /api/mobile/chats"));

        fx.proxy->hold();
        auto first = fx.controller->refreshDashboard();
        QVERIFY(fx.controller->busy());
        // A change lands at the server while the first load is on its way…
        fx.server->makeFriends(ayse.id, ali.id);
        auto second = fx.controller->refreshDashboard(true);
        auto third = fx.controller->refreshDashboard(true);
        // Their callers wait for the load that follows (an invitation tile stays
        // busy until the list it changed is shown)…
        QVERIFY(!second.isReady());
        QVERIFY(!third.isReady());
        QVERIFY(!first.isReady());
        fx.proxy->release();
        run(std::move(second));
        QCOMPARE(fx.controller->dashboard().friends().size(), 1);
        QVERIFY(third.isReady());
        QVERIFY(first.isReady());
        run(std::move(first));
        QVERIFY(!fx.controller->busy());
        // …and exactly one more load brought it in.
        QCOMPARE(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), before + 2);
        run(std::move(third));

        // A silent load never touches busy.
        auto silent = fx.controller->refreshDashboard(true);
        QVERIFY(!fx.controller->busy());
        run(std::move(silent));
        QVERIFY(!fx.controller->busy());
        QCOMPARE(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), before + 3);
    }

    void signOutRunsWhileTheDashboardLoads()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        settle();

        fx.proxy->hold();
        auto load = fx.controller->refreshDashboard();
        QVERIFY(fx.controller->busy());
        auto logout = fx.controller->logout();
        fx.proxy->release();
        run(std::move(logout));
        run(std::move(load));
        QCOMPARE(fx.proxy->count(QStringLiteral("POST /api/mobile/auth/logout")), 1);
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!fx.controller->busy());
    }

    // A dashboard load the server refuses only after the user signed out (its
    // answer was on the way): the sign-in screen says nothing, and the code it
    // fetched meanwhile still signs in. The refusal used to end the session a
    // second time, taking the cookie that code was issued for:
    // "Güvenlik kodu hatalı", and "Oturumun süresi doldu" under the buttons.
    void refusalAfterTheSignOutIsNoNews()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        settle();

        const int loads = fx.proxy->count(QStringLiteral("GET /api/mobile/chats"));
        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        auto load = fx.controller->refreshDashboard(true);
        QTRY_COMPARE(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), loads + 1);
        run(fx.controller->logout());
        QVERIFY(!fx.controller->signedIn());
        const quint64 signedOut = fx.api->sessionGeneration();
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        fx.proxy->release();
        run(std::move(load));
        QCOMPARE(fx.controller->error(), std::nullopt);
        QCOMPARE(fx.api->sessionGeneration(), signedOut);
        run(fx.controller->login(ayse.email, ayse.password, code));
        QVERIFY(fx.controller->signedIn());
    }

    void refusedDashboardLoadSignsOutAndClearsTheDashboard()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fx.controller->dashboard().friends().size(), 1);

        // The session ends at the server behind the client's back.
        auto other = std::make_unique<VelkariApi>(fx.store, createVelkariHttpClient(), testKeys(), fx.proxy->baseUrl());
        run(other->loadSession());
        run(other->logout());
        other.reset();
        QVERIFY(fx.realtime->connected()); // the server keeps the hub connection open

        run(fx.controller->refreshDashboard());
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!fx.controller->user());
        QVERIFY(fx.controller->error().has_value());
        QVERIFY(fx.controller->dashboard().isEmpty()); // the next account never sees it
        QVERIFY(!fx.controller->busy());
        // …but the client drops it with the session, so a next sign-in opens its own.
        QTRY_VERIFY(!fx.realtime->connected());
    }
};

QTEST_GUILESS_MAIN(TestControllerDashboardLoads)
#include "test_controller_dashboard_loads.moc"
