// The call screens' states with real calls: the incoming-call listener and
// its dialog, the call page and the inline bar, the chat pages' call
// operations, through the development server with test tones.
#include <QSignalSpy>
#include <QTest>

#include "active_call_state.h"
#include "call_listener_state.h"
#include "call_runtime_host.h"
#include "call_session_page_state.h"
#include "calls_fixture.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// Ties a listener state to a spy that counts its requests for the call page. `state` has to stay
// above `pageWanted`: members are built in declaration order and the spy connects to `state`.
// Declare a Listener after its CallsWorld, so that it is destroyed first, while the controller and
// prompts it was given still exist.
struct Listener {
    CallListenerState state;
    QSignalSpy pageWanted{&state, &CallListenerState::callPageWanted};
    Listener(CallsWorld &w)
    {
        state.setController(w.fx.controller.get());
        state.setPrompts(&w.prompts);
    }
};

// Flattens the model into one "name percent" string per row, so a test can compare the whole list
// at once. The percent role brings its own sign: "Burak" and "100%" become "Burak 100%". An empty
// model gives an empty list.
QStringList rowsOf(const CallParticipantModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        out.append(at.data(CallParticipantModel::NameRole).toString() + u' '
                   + at.data(CallParticipantModel::PercentRole).toString());
    }
    return out;
}
} // namespace

// Each test builds its own CallsWorld, so no call, signal count or snack carries over to the next
// one. Peer sessions are declared after the world and are therefore destroyed before the users and
// the server they talk to.
class TestCallScreens : public QObject {
    Q_OBJECT

private slots:
    void answeredCallOpensThePageWithAudioBothWays()
    {
        CallsWorld w;
        Listener listener(w);
        auto caller = w.peer().session();
        w.ring(*caller);
        // The ring reaches the listener through the server, so the test has to poll here; the
        // plain checks below rely on the dialog being up.
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        QCOMPARE(listener.state.callerName(), QStringLiteral("Burak"));
        QVERIFY(listener.state.dialogOpen());
        QVERIFY(listener.state.ringing());

        listener.state.accept();
        // No event loop turn lies between accept() and this check, so the ringing must stop within
        // accept() itself. The page request may come later, which is why it is polled.
        QVERIFY(!listener.state.ringing());
        QTRY_COMPARE_WITH_TIMEOUT(listener.pageWanted.size(), 1, 20000);
        QVERIFY(!listener.state.asking());
        QTRY_VERIFY(!listener.state.dialogOpen());
        CallSessionPageState page;
        page.setController(w.fx.controller.get());
        // An incoming call is titled "... arıyor"; one the user starts is titled "... ile arama",
        // as idlePageAndLeavingThePage() checks.
        QCOMPARE(page.title(), QStringLiteral("Burak arıyor"));
        QVERIFY(!page.roomCall());
        CALL_HEARS(page.session(), w.peer().account.code, kPeerTone);
        CALL_HEARS(caller.get(), w.me.code, kControllerTone);
        QTRY_VERIFY(page.live());
        // The list holds the other side and not the signed-in user, at full volume from the start.
        QCOMPARE(rowsOf(*page.participants()), QStringList{QStringLiteral("Burak 100%")});
        QVERIFY(w.prompts.snacks.isEmpty());
    }

    void furtherCallsAreRejectedWhileTheDialogAsks()
    {
        CallsWorld w(2);
        Listener listener(w);
        auto first = w.peer(0).session();
        w.ring(*first);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        // Created once the first dialog is up, so its own change is not counted and any later
        // count would mean the dialog was touched.
        QSignalSpy asked(&listener.state, &CallListenerState::incomingChanged);

        auto second = w.peer(1).session(990);
        w.ring(*second);
        QTRY_COMPARE_WITH_TIMEOUT(second->status(), QStringLiteral("Arama reddedildi"), 10000);
        QCOMPARE(asked.size(), 0); // no second dialog
        QCOMPARE(listener.state.callerName(), QStringLiteral("Burak"));

        // Signals that are not incoming calls never open a dialog either.
        emit w.fx.realtime->directSignals(DirectCallSignal(QStringLiteral("CallRejected"), w.peer(1).account.code));
        // An absence cannot be polled for: the wait gives a wrongly opened dialog time to show
        // before the count is read.
        QTest::qWait(100);
        QCOMPARE(asked.size(), 0);
        run(second->end());
    }

    void rejectTellsTheCaller()
    {
        CallsWorld w;
        Listener listener(w);
        auto caller = w.peer().session();
        w.ring(*caller);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        listener.state.reject();
        QVERIFY(!listener.state.ringing());
        // The caller learns of the rejection through the server, whereas the ringing above stops
        // within reject().
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        QTRY_VERIFY(!listener.state.dialogOpen());
        QVERIFY(!w.fx.controller->activeCall());
        QCOMPARE(listener.pageWanted.size(), 0);
        QVERIFY(w.prompts.snacks.isEmpty());
        run(caller->end());
    }

    void callerHangingUpClosesTheDialog()
    {
        CallsWorld w;
        Listener listener(w);
        auto caller = w.peer().session();
        w.ring(*caller);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        run(caller->end());
        QTRY_VERIFY_WITH_TIMEOUT(!listener.state.asking(), 10000);
        QVERIFY(!listener.state.ringing());
        QTRY_VERIFY(!listener.state.dialogOpen());
        // Leaves time for a late rejection to arrive. The dialog closed because the caller hung
        // up, and that must not be sent back as a CallRejected.
        QTest::qWait(300);
        QCOMPARE(w.peer().countOf(QStringLiteral("CallRejected")), 0);
        QVERIFY(w.prompts.snacks.isEmpty());
        QVERIFY(!w.fx.controller->activeCall());

        // The next call gets its dialog.
        auto again = w.peer().session();
        w.ring(*again);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        listener.state.reject();
        QTRY_COMPARE_WITH_TIMEOUT(again->status(), QStringLiteral("Arama reddedildi"), 10000);
        run(again->end());
    }

    void acceptAfterAnotherCallStartedRejects()
    {
        CallsWorld w(2);
        Listener listener(w);
        auto caller = w.peer(0).session();
        w.ring(*caller);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        // Started while the dialog still asks, so accept() below meets an active call. Cem never
        // answers; the world's destructor ends this call.
        QVERIFY(run(w.fx.controller->startDirectVoiceCall(w.peer(1).asAppUser())));
        listener.state.accept();
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        QTRY_VERIFY(!listener.state.dialogOpen());
        QCOMPARE(w.prompts.lastSnack().message, QStringLiteral("Önce aktif aramayı kapatmalısın."));
        QVERIFY(w.prompts.lastSnack().isError);
        QCOMPARE(listener.pageWanted.size(), 0);
        run(caller->end());
    }

    void incomingCallDuringACallIsRejectedAtOnce()
    {
        CallsWorld w(2);
        Listener listener(w);
        // The call is in place before Burak rings. Cem has not answered it, so a call that is
        // still ringing out is already enough to turn others away.
        QVERIFY(run(w.fx.controller->startDirectVoiceCall(w.peer(1).asAppUser())));
        QSignalSpy asked(&listener.state, &CallListenerState::incomingChanged);
        auto caller = w.peer(0).session();
        w.ring(*caller);
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        QCOMPARE(asked.size(), 0);
        run(caller->end());
    }

    void idlePageAndLeavingThePage()
    {
        CallsWorld w;
        {
            CallSessionPageState idle;
            idle.setController(w.fx.controller.get());
            QCOMPARE(idle.title(), QStringLiteral("Aktif arama"));
            QCOMPARE(idle.status(), QStringLiteral("Hazırlanıyor"));
            QVERIFY(!idle.preparing()); // "hazırlan" is looked for case-sensitively
            QVERIFY(!idle.muteEnabled());
            QVERIFY(!idle.hasCall());
            // The page hands out a session even when idle, so a non-null session() does not mean
            // there is a call; hasCall() tells that. ActiveCallState differs and gives null once
            // its call is gone.
            QVERIFY(idle.session());
        }
        CallRuntimeHost host;
        host.setController(w.fx.controller.get());
        ActiveCallState chat;
        chat.setController(w.fx.controller.get());
        QSignalSpy pageWanted(&chat, &ActiveCallState::callPageWanted);
        auto callee = w.peer().session();
        // Passes an AppUser in the variant; the command line test passes a map with velkariCode,
        // name and id to the same method.
        Operation *start = chat.startDirectCall(QVariant::fromValue(w.peer().asAppUser()));
        QTRY_VERIFY_WITH_TIMEOUT(!start->running(), 20000);
        QVERIFY2(!start->failed(), qPrintable(start->errorMessage()));
        QCOMPARE(pageWanted.size(), 1);
        // The test deletes the operation itself, and does so after it has stopped running and its
        // error has been read.
        delete start;
        QTRY_VERIFY_WITH_TIMEOUT(w.peer().lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        // The ringback plays while the call rings at the other side, and stops with the answer.
        QTRY_VERIFY(host.ringback());
        // Dereferencing the optional relies on the wait above having seen an IncomingCall.
        // Answering is held back until the ringback has been observed.
        run(callee->answerDirect(*w.peer().lastOfType(QStringLiteral("IncomingCall"))));
        QTRY_VERIFY_WITH_TIMEOUT(!host.ringback(), 10000);
        {
            // The page goes (back gesture); the call stays, and the bar still shows it.
            CallSessionPageState page;
            page.setController(w.fx.controller.get());
            QCOMPARE(page.title(), QStringLiteral("Burak ile arama"));
        }
        ActiveCallState bar;
        bar.setController(w.fx.controller.get());
        QVERIFY(bar.hasCall());
        CALL_HEARS(bar.session(), w.peer().account.code, kPeerTone);
        CALL_HEARS(callee.get(), w.me.code, kControllerTone);

        // Ending from the page closes it once, however often it is pressed.
        CallSessionPageState page;
        page.setController(w.fx.controller.get());
        QSignalSpy close(&page, &CallSessionPageState::closeRequested);
        // Both spies must exist before finish(), because the bar's change is counted right after
        // the two calls.
        QSignalSpy barSession(&bar, &ActiveCallState::sessionChanged);
        Operation *first = page.finish();
        // Pressed again before the event loop has run, so the first operation cannot have
        // completed through it. Both operations must still end, with a single closeRequested
        // between them.
        Operation *second = page.finish();
        QVERIFY(page.finishing());
        // The bar lets go of the session before it is released.
        QCOMPARE(barSession.size(), 1);
        QVERIFY(!bar.hasCall());
        QCOMPARE(bar.session(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!first->running() && !second->running(), 10000);
        QCOMPARE(close.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Arama sonlandı"), 10000);
        delete first;
        delete second;
    }

    void roomOfThreeFromTheGroupPage()
    {
        CallsWorld w(2);
        const VoiceRoom room = w.room();
        auto burak = w.peer(0).session();
        auto cem = w.peer(1).session(990);
        // Both peers are in the room before the user joins, so the user's side has to connect to
        // two people already there.
        run(burak->joinGroupRoom(room.id()));
        run(cem->joinGroupRoom(room.id()));

        ActiveCallState group;
        group.setController(w.fx.controller.get());
        QSignalSpy pageWanted(&group, &ActiveCallState::callPageWanted);
        Operation *join = group.joinRoom(QVariantMap{{"id", room.id()}, {"name", room.name()}});
        QTRY_VERIFY_WITH_TIMEOUT(!join->running(), 20000);
        QVERIFY2(!join->failed(), qPrintable(join->errorMessage()));
        delete join;
        QCOMPARE(pageWanted.size(), 1);

        CallSessionPageState page;
        page.setController(w.fx.controller.get());
        QCOMPARE(page.title(), QStringLiteral("Sohbet"));
        QVERIFY(page.roomCall());
        CALL_HEARS(page.session(), w.peer(0).account.code, kPeerTone);
        CALL_HEARS(page.session(), w.peer(1).account.code, 990);
        CALL_HEARS(burak.get(), w.me.code, kControllerTone);
        CALL_HEARS(cem.get(), w.me.code, kControllerTone);
        // Three people are in the room but two rows are expected, since the user's own entry is
        // left out.
        QTRY_COMPARE(rowsOf(*page.participants()).size(), 2);

        page.setParticipantVolume(w.peer(1).account.code, 0);
        QTRY_VERIFY(rowsOf(*page.participants()).contains(QStringLiteral("Cem 0%")));
        // Looks the row up by the user's code, so the test does not depend on the order in which
        // the peers were listed.
        const int cemRow = page.participants()->rowOf(w.peer(1).account.code);
        QVERIFY(!page.participants()->index(cemRow).data(CallParticipantModel::AudibleRole).toBool());

        // A peer that fails in a running room shows its error but keeps the microphone button.
        emit w.fx.realtime->groupSignals(GroupVoiceSignal(room.id(), w.peer(0).account.code, QStringLiteral("Burak"),
                                                          QStringLiteral("answer"),
                                                          QStringLiteral("{\"type\":\"answer\",\"sdp\":\"bozuk\"}")));
        QTRY_VERIFY_WITH_TIMEOUT(!page.error().isEmpty(), 10000);
        QVERIFY(page.muteEnabled());
        // The error takes the page out of its live state, yet muting must still work, which the
        // toggle below proves by changing muted().
        QVERIFY(!page.live());
        run(page.toggleMuteFlow());
        QVERIFY(page.muted());
        run(burak->end());
        run(cem->end());
    }
};

// Runs on a QCoreApplication: the states are driven directly, with no window, but still need an
// event loop for signals and timeouts.
QTEST_GUILESS_MAIN(TestCallScreens)
#include "test_call_screens.moc"
