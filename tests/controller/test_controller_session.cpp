// Start-up, sign-in and sign-out of the controller and what a session end
// leaves, against the development server.
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include "controller/call_coordinator.h"
#include "controller_fixture.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// One remaining token is enough to count as a session, so the negated checks in the sign-out tests
// prove that both the access and the refresh entry are gone. Requiring both here would let a
// half-cleared store pass as signed out.
bool hasStoredSession(const MemoryKeyValueStore &store)
{
    return store.get(sessionKeys::access).has_value() || store.get(sessionKeys::refresh).has_value();
}

// Lets queued work (the deferred `changed`, detached tasks) run.
void settle()
{
    // The wait keeps the event loop turning for 50 ms, so a chain of queued steps can finish, not
    // just the first one. A blocking sleep would hold up the very work it waits for.
    QTest::qWait(50);
}
} // namespace

// Each test builds its own ControllerFixture, so no store, server account or proxy count carries
// over to the next one. The proxy between client and server counts requests and can hold answers
// back, which lets a test look at the controller in the middle of an operation. The order matters
// there: hold first, start the task, check, release, and only then run the task to its end, since
// running it earlier would wait for an answer that is still held.
class TestControllerSession : public QObject {
    Q_OBJECT

private slots:
    void startUpWithoutSessionMakesNoRequest()
    {
        ControllerFixture fx;
        fx.startClient();
        // Loading is already true before bootstrap has run, so a window shown this early has a
        // state to display.
        QVERIFY(fx.controller->loading());
        run(fx.controller->bootstrap());
        settle();
        QVERIFY(!fx.controller->loading());
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!fx.controller->error());
        QVERIFY(fx.notifications->initialized());
        // Comparing the whole list with an empty one catches a request to any route, where a count
        // would watch a single route.
        QCOMPARE(fx.proxy->requests(), QStringList());
    }

    // Restores a session whose user is stored too. bootstrap has to finish from the store alone,
    // and the refresh that follows runs in the background, so its results are polled for, not
    // awaited.
    void storedSessionAndUserShowHomeBeforeAnyAnswer()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.storeSessionOf(ayse);
        fx.startClient();

        // Holding before bootstrap is what gives the test its meaning: run returns although no
        // answer can arrive, so home cannot depend on the network. The dashboard is still empty at
        // that point for the same reason.
        fx.proxy->hold();
        run(fx.controller->bootstrap());
        QVERIFY(!fx.controller->loading());
        QVERIFY(fx.controller->signedIn());
        QCOMPARE(fx.controller->user()->velkariCode(), ayse.code);
        QVERIFY(fx.controller->dashboard().isEmpty());

        // Brought up to date behind the home shell: user, device, dashboard, hub.
        fx.proxy->release();
        // The bootstrap task is already over, so there is nothing left to await for this load.
        // Polling allows it ten seconds and goes on as soon as the dashboard is filled.
        QTRY_VERIFY_WITH_TIMEOUT(!fx.controller->dashboard().isEmpty(), 10000);
        QCOMPARE(fx.controller->dashboard().friends().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(fx.realtime->connected(), 10000);
        const QStringList requests = fx.clientRequests();
        // The joined list is only the failure text, showing which requests did arrive.
        QVERIFY2(requests.contains(QStringLiteral("GET /api/mobile/me")), qPrintable(requests.join(u", ")));
        // Polled because the device registration is a request of its own and may arrive after the
        // dashboard is shown. The value must settle at one, as a second registration would be a
        // duplicate.
        QTRY_COMPARE(fx.proxy->count(QStringLiteral("POST /api/mobile/notifications/device")), 1);
        QVERIFY(fx.controller->signedIn());
        QVERIFY(!fx.controller->error());
    }

    // The stored tokens are already revoked at the server, but the client can only learn that by
    // asking. The user is therefore first shown as signed in and then signed out by the refusal
    // that arrives after bootstrap has returned.
    void refusedRestoredSessionSignsOut()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.storeSessionOf(ayse, /*withUser*/ true, /*revoked*/ true);
        fx.startClient();
        // Attached before bootstrap so that no notification between the start and the refusal is
        // missed.
        QSignalSpy changed(fx.controller.get(), &VelkariController::changed);

        run(fx.controller->bootstrap());
        QVERIFY(fx.controller->signedIn()); // the stored user, before the server has answered

        QTRY_VERIFY_WITH_TIMEOUT(!fx.controller->signedIn(), 10000);
        QVERIFY(!fx.controller->user());
        QVERIFY(fx.controller->dashboard().isEmpty());
        QVERIFY(fx.controller->error().has_value());
        QVERIFY(!fx.controller->error()->isEmpty());
        QVERIFY(!hasStoredSession(*fx.store));
        // The changed signal is deferred to a later turn of the event loop, so it needs this wait
        // before the spy is read.
        settle();
        QVERIFY(!changed.isEmpty());
        // No hub connection is kept trying without a session.
        QVERIFY(!fx.realtime->connected());
    }

    // With tokens but no stored user there is nobody to show, so bootstrap has to wait for the
    // server. The held proxy makes that waiting visible, and the release lets the same task
    // finish.
    void sessionWithoutStoredUserWaitsForTheServer()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.storeSessionOf(ayse, /*withUser*/ false);
        fx.startClient();

        fx.proxy->hold();
        auto bootstrap = fx.controller->bootstrap();
        // Gives bootstrap time to get as far as it can without an answer. Checking at once would
        // also pass for a bootstrap that finishes a few turns later without waiting for the
        // server.
        settle();
        QVERIFY(!bootstrap.isReady());
        QVERIFY(fx.controller->loading());
        QVERIFY(!fx.controller->signedIn());

        fx.proxy->release();
        run(std::move(bootstrap));
        QVERIFY(!fx.controller->loading());
        QVERIFY(fx.controller->signedIn());
        QCOMPARE(fx.controller->user()->velkariCode(), ayse.code);
        QCOMPARE(fx.controller->dashboard().friends().size(), 1); // loaded before the loading screen goes
        QTRY_VERIFY_WITH_TIMEOUT(fx.realtime->connected(), 10000);
    }

    // Here the refusal arrives inside bootstrap itself, as no stored user lets it return early.
    // The state can therefore be checked directly afterwards, without polling.
    void refusedSessionWithoutStoredUserShowsSignIn()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.storeSessionOf(ayse, /*withUser*/ false, /*revoked*/ true);
        fx.startClient();
        run(fx.controller->bootstrap());
        QVERIFY(!fx.controller->loading());
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!fx.controller->user());
        QVERIFY(fx.controller->error().has_value());
        QVERIFY(!hasStoredSession(*fx.store));
        // The refusal has to stop the start-up before the dashboard is asked for, since that
        // request would be made without a valid session.
        QCOMPARE(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), 0);
    }

    void signInSucceeds()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startClient();
        run(fx.controller->bootstrap());
        // The code is fetched through fx.api, the client the controller works with, because a code
        // belongs to the cookie of the client that asked for it. A missing code becomes an empty
        // string, which the sign-in would then have to answer for.
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());

        auto login = fx.controller->login(ayse.email, ayse.password, code, std::nullopt);
        // The coroutine runs up to its first suspension within the call, so busy must be set
        // before any event loop turn. That leaves no gap in which a second press of the button
        // could get through.
        QVERIFY(fx.controller->busy());
        run(std::move(login));
        QVERIFY(!fx.controller->busy());
        QVERIFY(!fx.controller->error());
        QVERIFY(fx.controller->signedIn());
        QCOMPARE(fx.controller->user()->velkariCode(), ayse.code);
        // Checked without polling: login returns only once the dashboard is loaded. The hub
        // connection below is not part of that promise and gets time to come up.
        QCOMPARE(fx.controller->dashboard().friends().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(fx.realtime->connected(), 10000);
        QVERIFY(hasStoredSession(*fx.store));
    }

    void signInFailureIsRaisedAndShown_data()
    {
        // Each row makes exactly one of the two inputs wrong, so a refusal can be traced to that
        // input and one check cannot hide a gap in the other.
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<bool>("wrongCode");
        QTest::newRow("wrong password") << true << false;
        QTest::newRow("wrong security code") << false << true;
    }

    // A failed sign-in has to reach both sides: the caller gets the exception and the controller
    // keeps its text for the screen.
    void signInFailureIsRaisedAndShown()
    {
        QFETCH(bool, wrongPassword);
        QFETCH(bool, wrongCode);
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startClient();
        run(fx.controller->bootstrap());
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());

        // The exception is copied out so that the checks run after the try block. If nothing is
        // thrown the optional stays empty and the next check fails, while checks inside the catch
        // would simply be skipped.
        std::optional<ApiException> raised;
        try {
            run(fx.controller->login(ayse.email, wrongPassword ? QStringLiteral("yanlis-parola") : ayse.password,
                                     wrongCode ? QStringLiteral("000000x") : code, std::nullopt));
        } catch (const ApiException &e) {
            raised = e;
        }
        QVERIFY(raised.has_value());
        QVERIFY(!raised->message().isEmpty());
        // The two texts must be identical, so a page showing the exception and one showing the
        // controller's error tell the user the same thing.
        QCOMPARE(fx.controller->error(), std::optional<QString>(raised->message()));
        QVERIFY(!fx.controller->busy());
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!fx.controller->user());
        QCOMPARE(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), 0);
    }

    void secondSignInWhileOneRunsDoesNothing()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startClient();
        run(fx.controller->bootstrap());
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());

        fx.proxy->hold();
        auto first = fx.controller->login(ayse.email, ayse.password, code, std::nullopt);
        // Lets the first sign-in get under way and wait at the held proxy, so the second call
        // meets one that is really running.
        settle();
        auto second = fx.controller->login(ayse.email, ayse.password, code, std::nullopt);
        QVERIFY(second.isReady()); // returned at once
        QVERIFY(!first.isReady());
        QVERIFY(fx.controller->busy());
        fx.proxy->release();
        run(std::move(first));
        run(std::move(second));
        // One request for two calls shows that the second was dropped, not queued: it would
        // otherwise have been sent once the first was done.
        QCOMPARE(fx.proxy->count(QStringLiteral("POST /api/mobile/auth/login")), 1);
        QVERIFY(fx.controller->signedIn());
    }

    void signOutClearsEverything()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        // Opens a conversation so that the sign-out has something to clear; without it the later
        // check of the active code would prove nothing.
        fx.controller->setActiveDirect(ali.code);

        run(fx.controller->logout());
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!fx.controller->user());
        QVERIFY(fx.controller->dashboard().isEmpty());
        QVERIFY(!fx.controller->activeDirectCode());
        QVERIFY(!fx.controller->busy());
        QVERIFY(!fx.controller->error());
        // Read without polling, so the hub connection must be closed by the time logout returns.
        QVERIFY(!fx.realtime->connected());
        QVERIFY(!hasStoredSession(*fx.store));
        QCOMPARE(fx.proxy->count(QStringLiteral("POST /api/mobile/auth/logout")), 1);
        // The old tokens are dead at the server too.
        fx.startClient();
        run(fx.controller->bootstrap());
        QVERIFY(!fx.controller->signedIn());
    }

    // Signing out has to work on the device even when the server cannot be told. Local state and
    // tokens go all the same, and the failure is neither raised nor shown.
    void signOutWithServerDown()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;

        // Has to exist before the sign-out, as the line it looks for is written during it.
        LogLines log;
        fx.proxy->shutDown();
        try {
            run(fx.controller->logout());
        } catch (const std::exception &) {
            QFAIL("the sign-out worked here: a server that did not confirm it is no failure");
        }
        // Only the log knows; the sign-in screen shows no error.
        QCOMPARE(log.startingWith(QStringLiteral("Server sign-out failed: ")).size(), 1);
        QVERIFY(!fx.controller->error());
        QVERIFY(!fx.controller->busy());
        QVERIFY(!fx.controller->user());
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(!hasStoredSession(*fx.store));
    }

    // However a session goes, nothing of it is left for the next account:
    // not right after, and not while that account's own dashboard is on its way.
    void sessionEndLeavesNothingForTheNextAccount_data()
    {
        // The way column picks the branch that ends the session, and errorShown is what the
        // controller must report afterwards. Only the first row expects an error, because there
        // the controller's own load is refused.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("errorShown");
        QTest::newRow("load refused (403)") << QStringLiteral("refused") << true;
        QTest::newRow("token refresh refused in the API client") << QStringLiteral("refresh") << false;
        QTest::newRow("sign-out with the server down") << QStringLiteral("down") << false;
        QTest::newRow("sign-out") << QStringLiteral("signout") << false;
    }

    // Fills the dashboard, the active conversation and the voice room, ends the session in the way
    // of the row, then signs in another account. Ayse has one friend and Bora has none, so a
    // friend on Bora's dashboard could only be a leftover.
    void sessionEndLeavesNothingForTheNextAccount()
    {
        QFETCH(QString, way);
        QFETCH(bool, errorShown);
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        const Account bora = fx.createUser(QStringLiteral("Bora"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        settle();
        QCOMPARE(fx.controller->dashboard().friends().size(), 1);
        fx.controller->setActiveDirect(ali.code);
        // The event goes straight to the call coordinator, which puts one participant on show
        // without a voice call being set up.
        fx.controller->calls()->handleVoiceRoomEvent(
            GroupVoiceRoomEvent::participants(7, {VoiceRoomParticipant(ali.code, ali.name)}));
        QCOMPARE(fx.controller->voiceRoomParticipants().size(), 1);

        if (way == QLatin1String("refused")) {
            Account root;
            root.email = QStringLiteral("root@example.test");
            root.password = ayse.password;
            fx.server->createUser(root.email, root.password, QStringLiteral("Root"), {}, QStringLiteral("Admin"));
            auto moderator = fx.otherClient(root);
            // The ban must be complete before the dashboard is loaded, since it is what makes the
            // server refuse that load. It takes a second client signed in as an admin.
            run(moderator->banUser(ayse.id, QStringLiteral("test")));
            run(fx.controller->refreshDashboard());
        } else if (way == QLatin1String("refresh")) {
            // The server ends the session; a page's own request finds out.
            auto other
                = std::make_unique<VelkariApi>(fx.store, createVelkariHttpClient(), testKeys(), fx.proxy->baseUrl());
            // This client reads its tokens from the shared store, so its sign-out ends the very
            // session that fx.api still believes in.
            run(other->loadSession());
            run(other->logout());
            other.reset();
            bool raised = false;
            try {
                // The request is made on the API client, past the controller. The exception goes
                // to this caller, so the controller signs out but has no error of its own to show.
                run(fx.api->me());
            } catch (const std::exception &) {
                raised = true;
            }
            QVERIFY(raised);
        } else if (way == QLatin1String("down")) {
            fx.proxy->shutDown();
            run(fx.controller->logout());
            // The proxy has to listen again, or the next account could not sign in.
            QVERIFY(fx.proxy->reopen());
        } else {
            run(fx.controller->logout());
        }
        settle();
        QVERIFY(!fx.controller->signedIn());
        QVERIFY(fx.controller->dashboard().isEmpty());
        QVERIFY(!fx.controller->activeDirectCode());
        QVERIFY(fx.controller->voiceRoomParticipants().isEmpty());
        QCOMPARE(fx.controller->error().has_value(), errorShown);

        // The next account signs in; its dashboard is held back meanwhile.
        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        auto login = fx.controller->login(bora.email, bora.password, code);
        // Polled because the login task cannot be awaited yet: it finishes only after the held
        // dashboard has arrived.
        QTRY_VERIFY(fx.controller->signedIn());
        QCOMPARE(fx.controller->user()->id(), bora.id);
        QVERIFY(fx.controller->dashboard().isEmpty());
        fx.proxy->release();
        run(std::move(login));
        QVERIFY(fx.controller->dashboard().friends().isEmpty());
        QVERIFY(!fx.controller->error());
    }

    // An answer asked for under a session that ended meanwhile is dropped,
    // even when the server still gave it.
    void answerOfAnEndedSessionIsDropped()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        settle();
        // Made after the sign-in, so the controller has not seen this friend. The held answer
        // would bring it in, so an empty dashboard at the end shows that the answer was thrown
        // away.
        fx.server->makeFriends(ayse.id, ali.id);

        fx.proxy->holdMatching(QStringLiteral("GET /api/mobile/chats"));
        auto load = fx.controller->refreshDashboard(true);
        // The sign-in made the first load and this is the second. Waiting for the count ensures
        // that the request has left with the old token before the session is cleared; otherwise
        // there would be no late answer to drop.
        QTRY_COMPARE(fx.proxy->count(QStringLiteral("GET /api/mobile/chats")), 2);
        // The client drops the session (as a refused refresh does) while the
        // request, still carrying the old token, is on its way.
        fx.api->clearSession();
        fx.proxy->release();
        run(std::move(load));
        QVERIFY(fx.controller->dashboard().isEmpty());
        QVERIFY(!fx.controller->error());
    }

    // The spies are never cleared, so the counts add up over the three steps: dashboardChanged
    // stands at 0 after the unchanged load, at 1 after the new friend, and still at 1 after the
    // failure.
    void narrowSignalsFireOnlyForRealChanges()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        // Lets the deferred signals of the sign-in pass before the spies are attached, or they
        // would be counted as changes of the first step.
        settle();
        VelkariController *c = fx.controller.get();
        QSignalSpy dashboard(c, &VelkariController::dashboardChanged);
        QSignalSpy user(c, &VelkariController::userChanged);
        QSignalSpy busy(c, &VelkariController::busyChanged);
        QSignalSpy error(c, &VelkariController::errorChanged);
        QSignalSpy signedIn(c, &VelkariController::signedInChanged);
        QSignalSpy call(c, &VelkariController::activeCallChanged);
        QSignalSpy changed(c, &VelkariController::changed);

        // The same dashboard again: the coalesced signal, and nothing narrow
        // (busy went up and down within the load's turns at most twice).
        run(c->refreshDashboard(true));
        run(c->refreshMe());
        settle();
        QVERIFY(changed.count() >= 1);
        QCOMPARE(dashboard.count(), 0);
        QCOMPARE(user.count(), 0);
        QCOMPARE(error.count(), 0);
        QCOMPARE(busy.count(), 0);

        // A real change of the dashboard says so once; nothing else moves.
        const Account zeynep = fx.createUser(QStringLiteral("Zeynep"));
        fx.server->makeFriends(ayse.id, zeynep.id);
        run(c->refreshDashboard(true));
        settle();
        QCOMPARE(dashboard.count(), 1);
        QCOMPARE(user.count(), 0);
        QCOMPARE(signedIn.count(), 0);
        QCOMPARE(call.count(), 0);

        // A failure shows as an error change only.
        fx.proxy->shutDown();
        run(c->refreshMe());
        settle();
        QCOMPARE(error.count(), 1);
        QCOMPARE(dashboard.count(), 1);
        QCOMPARE(user.count(), 0);
    }

    // A server that cannot be reached says nothing about the session, so the failure sets an error
    // but must not sign the user out or blank the profile.
    void refreshMeKeepsUserOnFailure()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        run(fx.controller->refreshMe());
        QVERIFY(!fx.controller->error());
        QCOMPARE(fx.controller->user()->velkariCode(), ayse.code);

        fx.proxy->shutDown();
        run(fx.controller->refreshMe()); // never raises
        QCOMPARE(fx.controller->error(), std::optional<QString>(VelkariController::genericErrorText()));
        QVERIFY(fx.controller->user().has_value());
    }

    // Shows how notifications are gathered: state changes at once, while the signals wait for the
    // next turn and then compare only the outcome. Busy going false, true, false ends where it
    // began and is not announced, whereas the error is.
    void changesOfOneTurnNotifyOnce()
    {
        ControllerFixture fx;
        fx.startClient();
        run(fx.controller->bootstrap());
        settle();
        QSignalSpy changed(fx.controller.get(), &VelkariController::changed);

        // Busy set, error set and busy cleared, all in this turn.
        const std::function<QCoro::Task<void>()> failing = []() -> QCoro::Task<void> {
            // Thrown before anything is awaited, so the whole action ends within the call. The
            // co_return below is not reached but makes the lambda a coroutine, which keeps the
            // exception in the task until it is awaited.
            throw ApiException(QStringLiteral("Olmadı."));
            co_return;
        };
        bool raised = false;
        auto action = fx.controller->runBusy(failing);
        QVERIFY(action.isReady());
        try {
            run(std::move(action));
        } catch (const ApiException &) {
            raised = true;
        }
        QVERIFY(raised);
        QCOMPARE(changed.size(), 0); // deferred to the next turn
        // Attached after the action has finished and still in time, because the narrow signals are
        // deferred as well. Had they been sent during runBusy, errorChanged would count 0 here.
        QSignalSpy busyChanged(fx.controller.get(), &VelkariController::busyChanged);
        QSignalSpy errorChanged(fx.controller.get(), &VelkariController::errorChanged);
        settle();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(errorChanged.size(), 1);
        QCOMPARE(busyChanged.size(), 0); // up and down within the turn: no change to announce
        QCOMPARE(fx.controller->error(), std::optional<QString>(QStringLiteral("Olmadı.")));
        QVERIFY(!fx.controller->busy());
    }

    // The typed runBusy returns an optional, so a caller can tell a refused start from a result.
    void runBusyGivesTheValueOrNone()
    {
        ControllerFixture fx;
        fx.startClient();
        const std::function<QCoro::Task<int>()> slow = []() -> QCoro::Task<int> {
            // The pause keeps the first action running while the second is tried; an action
            // finishing at once would leave nothing to collide with.
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            co_return 7;
        };
        auto first = fx.controller->runBusy<int>(slow);
        // Refused because the first action still holds busy. The result is empty, not 7, so the
        // second action's value was not produced, and the first still delivers its own below.
        const std::optional<int> refused = run(fx.controller->runBusy<int>(slow));
        QVERIFY(!refused.has_value());
        QCOMPARE(run(std::move(first)), std::optional<int>(7));
        QVERIFY(!fx.controller->busy());
    }
};

// Starts a QCoreApplication, which provides the event loop for the waits and the network without
// needing a display. The moc include has to follow because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestControllerSession)
#include "test_controller_session.moc"
