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
#include "controller/call_coordinator.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// What is going on when the signal arrives. The first switch in incomingCallDecision() brings the
// world into this state with real calls.
enum class Before { idle, asking, callStarting, callEnded };
// callEndedByTheCaller is sent by ending the `asked` session, which exists just for
// Before::asking, so a new row must not pair it with another state.
enum class Signal { incomingCall, callEndedByTheCaller };
// reject and closeWithoutReject both leave no dialog for the signal's caller. They are told apart
// by what that caller hears: a refusal, or nothing of the kind.
enum class Outcome { ask, reject, closeWithoutReject };

// The listener under test, wired to the world's controller and prompts. It works on objects the
// CallsWorld owns, so declare it after the world; it is then destroyed first.
struct Listener {
    CallListenerState state;
    // Members are initialised in declaration order, so `state` has to stand above its spy. The spy
    // is already counting when the constructor body sets the controller.
    QSignalSpy pageWanted{&state, &CallListenerState::callPageWanted};
    Listener(CallsWorld &w)
    {
        state.setController(w.fx.controller.get());
        state.setPrompts(&w.prompts);
    }
};

// Flattens the model to one "name percent" text per row, in row order, so a test can compare whole
// lists. The percent sign comes with the role's text: "Burak" and "100%" give "Burak 100%".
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

// The test tables carry these enums as meta types between addColumn() and QFETCH. The macro
// specialises a Qt template, so it stands at global scope, after the unnamed namespace.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Signal)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(velkari::IncomingCallStep)

class TestCallScreens : public QObject {
    Q_OBJECT

private slots:
    void answeredCallOpensThePageWithAudioBothWays()
    {
        CallsWorld w;
        Listener listener(w);
        auto caller = w.peer().session();
        w.ring(*caller);
        // The ring reaches the listener through the server while the event loop runs, so the state
        // is polled here. The checks after it can then be immediate.
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        QCOMPARE(listener.state.callerName(), QStringLiteral("Burak"));
        QVERIFY(listener.state.dialogOpen());
        QVERIFY(listener.state.ringing());

        listener.state.accept();
        // The ringing has to stop within accept() itself, before the answer has gone through; the
        // request for the page comes later and is waited for.
        QVERIFY(!listener.state.ringing());
        QTRY_COMPARE_WITH_TIMEOUT(listener.pageWanted.size(), 1, 20000);
        QVERIFY(!listener.state.asking());
        QTRY_VERIFY(!listener.state.dialogOpen());
        // The page is made after the answer, as in the application flow, and has to pick up the
        // running call from the controller.
        CallSessionPageState page;
        page.setController(w.fx.controller.get());
        QCOMPARE(page.title(), QStringLiteral("Burak ile görüşme"));
        QVERIFY(!page.roomCall());
        // Audio is checked at both ends, by the other party's code and tone. A call with sound in
        // one direction alone would pass one of these two lines and fail the other.
        CALL_HEARS(page.session(), w.peer().account.code, kPeerTone);
        CALL_HEARS(caller.get(), w.me.code, kControllerTone);
        QTRY_VERIFY(page.live());
        QCOMPARE(rowsOf(*page.participants()), QStringList{QStringLiteral("Burak 100%")});
        QVERIFY(w.prompts.snacks.isEmpty());
    }

    // What the listener does with a direct signal, by what is going on when
    // it arrives. Burak (peer 0) is the caller the dialog asks about, or the
    // one who rings; Cem (peer 1) rings while the dialog asks, or is the other
    // side of the user's own call.
    void incomingCallDecision_data()
    {
        // Column names and types must match the QFETCH lines in incomingCallDecision(); QTest
        // looks them up by name at run time.
        QTest::addColumn<Before>("before");
        QTest::addColumn<Signal>("signal");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("idle + IncomingCall: ask and ring") << Before::idle << Signal::incomingCall << Outcome::ask;
        QTest::newRow("asking + IncomingCall from another: reject that one")
            << Before::asking << Signal::incomingCall << Outcome::reject;
        QTest::newRow("asking + CallEnded from the same caller: close without reject")
            << Before::asking << Signal::callEndedByTheCaller << Outcome::closeWithoutReject;
        // Differs from the asking row in that no dialog is open: here the user's own unfinished
        // start is the reason to reject.
        QTest::newRow("a call starting + IncomingCall: reject")
            << Before::callStarting << Signal::incomingCall << Outcome::reject;
        QTest::newRow("a call that ended + IncomingCall: ask")
            << Before::callEnded << Signal::incomingCall << Outcome::ask;
    }
    void incomingCallDecision()
    {
        QFETCH(Before, before);
        QFETCH(Signal, signal);
        QFETCH(Outcome, outcome);
        CallsWorld w(2);
        // Attached before the state is set up, so the listener also sees the calls that lead to
        // it, not just the signal under test.
        Listener listener(w);
        std::unique_ptr<VoiceCallSession> asked;
        // Holds the start that is not awaited. It has to outlive the checks and is moved out and
        // run to its end at the bottom of the test.
        std::optional<QCoro::Task<bool>> ownStart;
        switch (before) {
        case Before::idle:
            break;
        case Before::asking:
            asked = w.peer(0).session();
            w.ring(*asked);
            QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
            break;
        case Before::callStarting:
            // Not awaited: the start is under way when the call comes in.
            ownStart.emplace(w.fx.controller->startDirectVoiceCall(w.peer(1).asAppUser()));
            // Checked with no event loop turn after the start: the call must count as live from
            // the first synchronous part of startDirectVoiceCall(), or a ring in that gap would
            // open a dialog.
            QVERIFY(w.fx.controller->hasLiveVoiceCall());
            break;
        case Before::callEnded:
            QVERIFY(run(w.fx.controller->startDirectVoiceCall(w.peer(1).asAppUser())));
            // Cem must have received the call before he can hang it up; ending it earlier would
            // test a different order of signals.
            QTRY_VERIFY_WITH_TIMEOUT(w.peer(1).lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
            // Cem hangs up: the call is over and gone, and the user is told.
            run(w.peer(1).realtime->endCall(w.me.code));
            QTRY_VERIFY_WITH_TIMEOUT(!w.fx.controller->activeCall(), 10000);
            QCOMPARE(w.prompts.lastSnack().message, QStringLiteral("Arama sonlandı"));
            // The message about the finished call belongs to the setup. Clearing it lets the check
            // for no snacks at the end speak for the tested signal alone.
            w.prompts.snacks.clear();
            break;
        }
        // Created after the setup, so the dialog for `asked` is not counted and a size of 0 means
        // the tested signal changed nothing.
        QSignalSpy incoming(&listener.state, &CallListenerState::incomingChanged);

        std::unique_ptr<VoiceCallSession> ringing;
        if (signal == Signal::incomingCall) {
            // Burak rings unless he is already the one asked about; then it is Cem, with his own
            // 990 Hz tone. For the asking row this gives peer(1), for the callStarting row
            // peer(0).
            ringing = w.peer(before == Before::asking ? 1 : 0).session(before == Before::asking ? 990 : kPeerTone);
            w.ring(*ringing);
        } else {
            // Reached with Before::asking, where `asked` was set above. Ending the session before
            // it is answered is what sends CallEnded.
            run(asked->end());
        }

        switch (outcome) {
        case Outcome::ask:
            QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
            QCOMPARE(listener.state.callerName(), QStringLiteral("Burak"));
            QVERIFY(listener.state.dialogOpen());
            QVERIFY(listener.state.ringing());
            // Refusing from the dialog proves that it was tied to this call: the answer has to
            // arrive at the `ringing` session.
            listener.state.reject();
            QTRY_COMPARE_WITH_TIMEOUT(ringing->status(), QStringLiteral("Arama reddedildi"), 10000);
            break;
        case Outcome::reject:
            QTRY_COMPARE_WITH_TIMEOUT(ringing->status(), QStringLiteral("Arama reddedildi"), 10000);
            // Looked at after the caller has read the refusal, so the listener has dealt with the
            // signal by then and the zero is not just an early look.
            QCOMPARE(incoming.size(), 0); // no dialog for it
            // Set in the asking row; with a call starting there was no earlier caller, and nothing
            // more to check.
            if (asked) {
                // The dialog still asks about the first caller.
                QVERIFY(listener.state.asking());
                QCOMPARE(listener.state.callerName(), QStringLiteral("Burak"));
                listener.state.reject();
                QTRY_COMPARE_WITH_TIMEOUT(asked->status(), QStringLiteral("Arama reddedildi"), 10000);
            }
            break;
        // The braces give `again` a scope of its own inside the switch.
        case Outcome::closeWithoutReject: {
            QTRY_VERIFY_WITH_TIMEOUT(!listener.state.asking(), 10000);
            QVERIFY(!listener.state.ringing());
            QTRY_VERIFY(!listener.state.dialogOpen());
            QVERIFY(!w.fx.controller->activeCall());
            // The next call gets its dialog; refused there, it is the only call Burak is told was refused.
            auto again = w.peer(0).session();
            w.ring(*again);
            QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
            listener.state.reject();
            QTRY_COMPARE_WITH_TIMEOUT(again->status(), QStringLiteral("Arama reddedildi"), 10000);
            // Burak's signals are counted over both calls. The withdrawn one must add 0 and the
            // refused one 1; had closing the dialog also sent a refusal, this would be 2.
            QCOMPARE(w.peer(0).countOf(QStringLiteral("CallRejected")), 1);
            run(again->end());
            break;
        }
        }
        // Holds for every row: turning a call away or closing its dialog neither shows a message
        // nor opens the call page.
        QVERIFY(w.prompts.snacks.isEmpty());
        QCOMPARE(listener.pageWanted.size(), 0);
        // The callers' sessions are ended while the world, with its server and peers, still
        // stands.
        if (ringing)
            run(ringing->end());
        if (asked)
            run(asked->end());
        // The user's own start has to finish before the world is torn down, since it still uses
        // the controller. CallsWorld's destructor then ends the call that came of it.
        if (ownStart)
            run(std::move(*ownStart));
    }

    // The same decision without a server, with the signals that are not incoming calls.
    void incomingCallStep_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("from");
        // "B" and "C" are bare caller codes; the step depends on whether `from` equals `asked`, so
        // real codes are not needed.
        QTest::addColumn<QString>("asked"); // "" while no dialog asks
        QTest::addColumn<bool>("callLive");
        QTest::addColumn<IncomingCallStep>("step");
        QTest::newRow("idle + IncomingCall") << "IncomingCall"
                                             << "B"
                                             << "" << false << IncomingCallStep::ask;
        QTest::newRow("asking + IncomingCall from another") << "IncomingCall"
                                                            << "C"
                                                            << "B" << false << IncomingCallStep::reject;
        QTest::newRow("asking + CallEnded from the caller") << "CallEnded"
                                                            << "B"
                                                            << "B" << false << IncomingCallStep::closeDialog;
        // The sender matters: C's end must not close the dialog that asks about B, while the row
        // above closes it because both codes are B.
        QTest::newRow("asking + CallEnded from another") << "CallEnded"
                                                         << "C"
                                                         << "B" << false << IncomingCallStep::ignore;
        QTest::newRow("asking + CallRejected from another") << "CallRejected"
                                                            << "C"
                                                            << "B" << false << IncomingCallStep::ignore;
        // No dialog asks here, so the live call alone must lead to the refusal.
        QTest::newRow("call live + IncomingCall") << "IncomingCall"
                                                  << "B"
                                                  << "" << true << IncomingCallStep::reject;
        QTest::newRow("idle + CallEnded") << "CallEnded"
                                          << "B"
                                          << "" << false << IncomingCallStep::ignore;
    }
    void incomingCallStep()
    {
        QFETCH(QString, type);
        QFETCH(QString, from);
        QFETCH(QString, asked);
        QFETCH(bool, callLive);
        QFETCH(IncomingCallStep, step);
        // Turns the table's "" into "nobody asked about". For the second row this passes "B", an
        // open dialog and no live call; for the first one nullopt and a closed dialog.
        const std::optional<QString> askedCode = asked.isEmpty() ? std::nullopt : std::optional<QString>(asked);
        // The dialog is open exactly while it asks, here.
        QCOMPARE(
            CallCoordinator::incomingCallStep(DirectCallSignal(type, from), askedCode, askedCode.has_value(), callLive),
            step);
    }

    void rejectTellsTheCaller()
    {
        CallsWorld w;
        Listener listener(w);
        auto caller = w.peer().session();
        w.ring(*caller);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        // The mirror of the accept path: ringing stops at once, the refusal travels to the caller,
        // and neither a call, a page nor a message is left on this side.
        listener.state.reject();
        QVERIFY(!listener.state.ringing());
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        QTRY_VERIFY(!listener.state.dialogOpen());
        QVERIFY(!w.fx.controller->activeCall());
        QCOMPARE(listener.pageWanted.size(), 0);
        QVERIFY(w.prompts.snacks.isEmpty());
        run(caller->end());
    }

    // "Aç" without a microphone: the user reads why, and the caller hears of
    // an end, not of a refusal.
    void answerWithoutMicrophoneSaysWhy()
    {
        CallsWorld w;
        Listener listener(w);
        // A source that cannot be opened, with the measuring sink kept so that no sound device is
        // needed. It replaces the world's test tone and must be set before accept().
        webrtc::AudioConfig missing;
        missing.source = webrtc::AudioConfig::Source::Missing;
        missing.sink = webrtc::AudioConfig::Sink::Measure;
        w.fx.controller->setVoiceAudio(missing);
        auto caller = w.peer().session();
        w.ring(*caller);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        listener.state.accept();
        QTRY_VERIFY_WITH_TIMEOUT(!listener.state.dialogOpen(), 10000);
        QCOMPARE(w.prompts.lastSnack().message,
                 QStringLiteral("Mikrofon açılamadı. Uygulama mikrofon iznini kontrol et."));
        QVERIFY(w.prompts.lastSnack().isError);
        QCOMPARE(listener.pageWanted.size(), 0);
        QVERIFY(!w.fx.controller->activeCall());
        // The caller reads "Arama sonlandı" and not "Arama reddedildi": the user did want to
        // answer. The count below confirms that no CallRejected came along with it.
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama sonlandı"), 10000);
        QCOMPARE(w.peer().countOf(QStringLiteral("CallRejected")), 0);
    }

    void acceptAfterAnotherCallStartedRejects()
    {
        CallsWorld w(2);
        Listener listener(w);
        auto caller = w.peer(0).session();
        w.ring(*caller);
        QTRY_VERIFY_WITH_TIMEOUT(listener.state.asking(), 10000);
        // The dialog opened while the user was free; this call starts behind it. So accept() has
        // to look again for a live call instead of relying on the decision made when the ring came
        // in.
        QVERIFY(run(w.fx.controller->startDirectVoiceCall(w.peer(1).asAppUser())));
        listener.state.accept();
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        QTRY_VERIFY(!listener.state.dialogOpen());
        QCOMPARE(w.prompts.lastSnack().message, QStringLiteral("Önce aktif aramayı kapatmalısın."));
        QVERIFY(w.prompts.lastSnack().isError);
        QCOMPARE(listener.pageWanted.size(), 0);
        // The user's own call to Cem is left running; CallsWorld's destructor ends it.
        run(caller->end());
    }

    void idlePageAndLeavingThePage()
    {
        CallsWorld w;
        {
            // In a scope of its own, so that this page is gone before a call starts and cannot
            // react to it.
            CallSessionPageState idle;
            idle.setController(w.fx.controller.get());
            QCOMPARE(idle.title(), QStringLiteral("Aktif arama"));
            QCOMPARE(idle.status(), QStringLiteral("Hazırlanıyor"));
            QVERIFY(!idle.preparing()); // "hazırlan" is looked for case-sensitively
            QVERIFY(!idle.muteEnabled());
            QVERIFY(!idle.hasCall());
            // The page offers a session object even with no call, so hasCall() is what tells them
            // apart. ActiveCallState differs: its session() is null once the call has gone, as
            // checked further down.
            QVERIFY(idle.session());
        }
        CallRuntimeHost host;
        host.setController(w.fx.controller.get());
        ActiveCallState chat;
        chat.setController(w.fx.controller.get());
        QSignalSpy pageWanted(&chat, &ActiveCallState::callPageWanted);
        auto callee = w.peer().session();
        // The user is passed as an AppUser inside a QVariant here; the command line test passes a
        // map with velkariCode, name and id to the same method.
        Operation *start = chat.startDirectCall(QVariant::fromValue(w.peer().asAppUser()));
        QTRY_VERIFY_WITH_TIMEOUT(!start->running(), 20000);
        QVERIFY2(!start->failed(), qPrintable(start->errorMessage()));
        // The page is wanted as soon as the call has been placed, while it still rings; the answer
        // comes some lines below.
        QCOMPARE(pageWanted.size(), 1);
        // The returned Operation is the test's to delete, after its result has been read.
        delete start;
        // Waited for because the ringback check and the answer need the call to have arrived;
        // lastOfType() is dereferenced without another look.
        QTRY_VERIFY_WITH_TIMEOUT(w.peer().lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        // The ringback plays while the call rings at the other side, and stops with the answer.
        QTRY_VERIFY(host.ringback());
        run(callee->answerDirect(*w.peer().lastOfType(QStringLiteral("IncomingCall"))));
        QTRY_VERIFY_WITH_TIMEOUT(!host.ringback(), 10000);
        {
            // The page goes (back gesture); the call stays, and the bar still shows it.
            CallSessionPageState page;
            page.setController(w.fx.controller.get());
            QCOMPARE(page.title(), QStringLiteral("Burak ile görüşme"));
        }
        ActiveCallState bar;
        bar.setController(w.fx.controller.get());
        QVERIFY(bar.hasCall());
        // Audio is measured after the page was destroyed, which shows that the call belongs to the
        // controller and not to the page.
        CALL_HEARS(bar.session(), w.peer().account.code, kPeerTone);
        CALL_HEARS(callee.get(), w.me.code, kControllerTone);

        // Ending from the page closes it once, however often it is pressed.
        CallSessionPageState page;
        page.setController(w.fx.controller.get());
        QSignalSpy close(&page, &CallSessionPageState::closeRequested);
        // The bar's spy starts here, so the count of 1 below comes from finish() and not from
        // setting the controller.
        QSignalSpy barSession(&bar, &ActiveCallState::sessionChanged);
        Operation *first = page.finish();
        // The second press gets an Operation too, and it must also stop running, or a button bound
        // to it would stay busy.
        Operation *second = page.finish();
        QVERIFY(page.finishing());
        // The bar lets go of the session before it is released.
        QCOMPARE(barSession.size(), 1);
        // Checked with no event loop turn since finish(), so the bar has dropped its pointer
        // before any later step can release the session.
        QVERIFY(!bar.hasCall());
        QCOMPARE(bar.session(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!first->running() && !second->running(), 10000);
        QCOMPARE(close.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Arama sonlandı"), 10000);
        delete first;
        delete second;
    }

    // However the call ends, its page asks once to close and the user is told
    // how it ended where it ended by itself; the end button of a page left
    // under another one is never left disabled for good.
    void pageClosesWhenItsCallEnds_data()
    {
        // `how` picks the branch that ends the call in the test body, and `told` is the exact
        // message expected, so a new row needs a matching branch there.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("told"); // the snack; "" for none
        QTest::newRow("the other side hangs up") << "hangUp"
                                                 << "Arama sonlandı";
        QTest::newRow("refused") << "refuse"
                                 << "Arama reddedildi";
        QTest::newRow("nobody answers") << "noAnswer"
                                        << "Cevap yok";
        QTest::newRow("the bar's end button") << "bar"
                                              << "";
        QTest::newRow("the page's Kapat") << "page"
                                          << "";
    }
    void pageClosesWhenItsCallEnds()
    {
        QFETCH(QString, how);
        QFETCH(QString, told);
        CallsWorld w;
        Listener listener(w);
        // Shortened before the call is placed, so the timeout ends it well within the 10 seconds
        // allowed for the page to close.
        if (how == u"noAnswer")
            w.fx.controller->calls()->setNoAnswerTimeout(std::chrono::milliseconds(300));
        ActiveCallState chat;
        chat.setController(w.fx.controller.get());
        Operation *start = chat.startDirectCall(QVariant::fromValue(w.peer().asAppUser()));
        QTRY_VERIFY_WITH_TIMEOUT(!start->running(), 20000);
        QVERIFY2(!start->failed(), qPrintable(start->errorMessage()));
        delete start;
        CallSessionPageState page;
        page.setController(w.fx.controller.get());
        QSignalSpy close(&page, &CallSessionPageState::closeRequested);
        // The title follows the state of the call: "Burak ile arama" while it rings, "Burak ile
        // görüşme" once answered.
        QCOMPARE(page.title(), QStringLiteral("Burak ile arama"));
        QTRY_VERIFY_WITH_TIMEOUT(w.peer().lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        std::unique_ptr<VoiceCallSession> callee;
        // A refused or unanswered call must never be picked up, so `callee` stays null in those
        // two rows and is tested before its last use.
        if (how != u"refuse" && how != u"noAnswer") {
            callee = w.peer().session();
            run(callee->answerDirect(*w.peer().lastOfType(QStringLiteral("IncomingCall"))));
            QTRY_COMPARE_WITH_TIMEOUT(page.title(), QStringLiteral("Burak ile görüşme"), 10000);
            CALL_HEARS(page.session(), w.peer().account.code, kPeerTone);
        }
        QVERIFY(!page.ended());
        QCOMPARE(close.size(), 0);

        std::unique_ptr<Operation> finish;
        ActiveCallState bar;
        // The bar joins late and takes over the running call, so that ending from either place is
        // seen by both.
        bar.setController(w.fx.controller.get());
        // "noAnswer" has no branch: nothing is done, and the timeout set above ends the call.
        if (how == u"hangUp")
            run(callee->end());
        else if (how == u"refuse")
            run(w.peer().realtime->rejectCall(w.me.code));
        else if (how == u"bar")
            bar.endCall();
        else if (how == u"page")
            finish.reset(page.finish());

        QTRY_COMPARE_WITH_TIMEOUT(close.size(), 1, 10000);
        QVERIFY(page.ended());
        QVERIFY(!page.hasCall() && !bar.hasCall());
        // Set in the "page" row alone, where the test owns the Operation that finish() returned.
        if (finish)
            QTRY_VERIFY_WITH_TIMEOUT(!finish->running(), 10000);
        // A call the user ends, from bar or page, needs no message; one that ends by itself gives
        // exactly one, and not as an error.
        if (told.isEmpty()) {
            QVERIFY(w.prompts.snacks.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(w.prompts.snacks.size(), 1, 10000);
            QCOMPARE(w.prompts.lastSnack().message, told);
            QVERIFY(!w.prompts.lastSnack().isError);
        }
        // The next call is a page of its own: this one stays closed.
        QVERIFY(run(w.fx.controller->startDirectVoiceCall(w.peer().asAppUser())));
        // Still 1: the old page neither asks to close again nor takes up the new call.
        QCOMPARE(close.size(), 1);
        run(w.fx.controller->endActiveVoiceCall());
        if (callee)
            run(callee->end());
    }

    void roomOfThreeFromTheGroupPage()
    {
        CallsWorld w(2);
        const VoiceRoom room = w.room();
        auto burak = w.peer(0).session();
        // Cem's own 990 Hz lets the checks tell his voice from Burak's in the same room.
        auto cem = w.peer(1).session(990);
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
        // Three people are in the room but two rows are expected: the user is not listed.
        QTRY_COMPARE(rowsOf(*page.participants()).size(), 2);

        page.setParticipantVolume(w.peer(1).account.code, 0);
        QTRY_VERIFY(rowsOf(*page.participants()).contains(QStringLiteral("Cem 0%")));
        // The row is looked up by code, so the check does not depend on the order in which the two
        // joined.
        const int cemRow = page.participants()->rowOf(w.peer(1).account.code);
        QVERIFY(!page.participants()->index(cemRow).data(CallParticipantModel::AudibleRole).toBool());

        // A peer that fails in a running room shows its error but keeps the microphone button.
        emit w.fx.realtime->groupSignals(GroupVoiceSignal(room.id(), w.peer(0).account.code, QStringLiteral("Burak"),
                                                          QStringLiteral("answer"),
                                                          QStringLiteral("{\"type\":\"answer\",\"sdp\":\"bozuk\"}")));
        // The signal above was emitted on the user's own realtime service, without the server. Its
        // session description is not valid, so Burak's connection fails to take it.
        QTRY_VERIFY_WITH_TIMEOUT(!page.error().isEmpty(), 10000);
        QVERIFY(page.muteEnabled());
        QVERIFY(!page.live());
        // Muting must really work after the error, not just look enabled; the room goes on with
        // Cem.
        run(page.toggleMuteFlow());
        QVERIFY(page.muted());
        run(burak->end());
        run(cem->end());
    }
};

// Runs on a QCoreApplication: no window is needed, but there is an event loop for the waits above.
QTEST_GUILESS_MAIN(TestCallScreens)
#include "test_call_screens.moc"
