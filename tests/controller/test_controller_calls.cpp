// The controller's one active call, against the development server's hub
// with test tones as microphones: the refusals, failed and cancelled starts,
// every way a call ends, sign-out, the deferred hub reconnect and the room
// preview while the user is in the room.
#include <QSignalSpy>
#include <QTest>
#include <glib.h>

#include "call_peer.h"
#include "models/settings.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// The peer talks to the server directly, so counting this request at the proxy counts the
// connection attempts of the controller's hub alone.
const QString kNegotiate = QStringLiteral("POST /hubs/chat/negotiate");

// How a direct call ends, in everyEndClearsTheCall.
enum class End {
    refused, // the callee refuses at the hub
    refusedThenCalled, // refused, and the user calls again in the same turn
    unanswered, // nobody answers within the (shortened) limit
    ownEnd, // the user's "Kapat"
    hungUp, // the other side ends after the answer
    noMicrophone, // answered here without a microphone
    hungUpWhileOpening, // the caller hangs up between "Aç" and the microphone
};

webrtc::AudioConfig missingMicrophone()
{
    webrtc::AudioConfig missing;
    missing.source = webrtc::AudioConfig::Source::Missing;
    missing.sink = webrtc::AudioConfig::Sink::Measure;
    return missing;
}

// Two befriended users, the controller signed in as one and a CallPeer as the other. The member
// order matters: peer is destroyed before fx, so the server is still there when the peer's hub
// connection stops.
struct CallWorld {
    ControllerFixture fx;
    Account me;
    std::unique_ptr<CallPeer> peer;

    CallWorld()
    {
        me = fx.createUser(QStringLiteral("Ayse"));
        const Account other = fx.createUser(QStringLiteral("Burak"));
        fx.server->makeFriends(me.id, other.id);
        fx.startSignedIn(me);
        fx.controller->setVoiceAudio(webrtc::AudioConfig::testTone(kControllerTone));
        peer = std::make_unique<CallPeer>(fx, other);
    }
    // Runs before the members go, so the call ends while the controller, its hub and the peer
    // still exist. A test may therefore return early, or finish with a call open.
    ~CallWorld()
    {
        if (fx.controller)
            run(fx.controller->endActiveVoiceCall());
    }

    // A room of a group both users belong to.
    VoiceRoom room()
    {
        // The peer owns the group and invites by code; the invitation shows up in the other user's
        // dashboard, which is read afterwards and accepted there. The room is then fetched through
        // the controller's own client, as that user sees it. An empty list would give a default
        // VoiceRoom from value(0).
        const ChatGroup group = run(peer->api->createGroup(QStringLiteral("Ekip")));
        run(peer->api->inviteToGroup(group.id(), me.code));
        const ChatDashboard dashboard = run(fx.api->chats());
        for (const GroupInvitation &invitation : dashboard.invitations())
            run(fx.api->acceptInvite(invitation.id()));
        run(peer->api->createVoiceRoom(group.id(), QStringLiteral("Sohbet")));
        return run(fx.api->groupThread(group.id())).voiceRooms().value(0);
    }

    // The peer calls the controller's user; gives the "IncomingCall" that arrived.
    DirectCallSignal incomingFrom(VoiceCallSession &caller)
    {
        // Listening starts before the call is placed, so the signal can't slip past while
        // startDirect() runs the event loop. If nothing comes within 10 seconds, value(-1) gives a
        // default signal instead of reading out of range.
        QList<DirectCallSignal> received;
        const QMetaObject::Connection listening
            = QObject::connect(fx.realtime.get(), &RealtimeService::directSignals, &caller,
                               [&received](const DirectCallSignal &s) { received.append(s); });
        run(caller.startDirect(AppUser::fromJson(QJsonObject{{"velkariCode", me.code}, {"name", me.name}})));
        (void)QTest::qWaitFor(
            [&received] { return !received.isEmpty() && received.last().type() == QStringLiteral("IncomingCall"); },
            10000);
        // The lambda holds a reference to the local list, so the connection must not outlive this
        // function; caller, its context object, does.
        QObject::disconnect(listening);
        return received.value(received.size() - 1);
    }

    // The controller calls the peer, who answers with `callee`.
    void callPeer(VoiceCallSession &callee)
    {
        // Runs the start to its end, waits until the peer's hub has delivered the ring, then
        // answers that very signal. The callee must come from this world's peer, since the signal
        // was received on that connection.
        QVERIFY(run(fx.controller->startDirectVoiceCall(peer->asAppUser())));
        QTRY_VERIFY_WITH_TIMEOUT(peer->lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        run(callee.answerDirect(*peer->lastOfType(QStringLiteral("IncomingCall"))));
        QVERIFY2(callee.active(), qPrintable(callee.error().value_or(QString())));
    }
};

// Gives the message of the ApiException a start throws. An empty string means that nothing was
// thrown, whether the task gave true or false; exceptions of another type pass through to the
// test.
QString failureOf(QCoro::Task<bool> task)
{
    try {
        run(std::move(task));
    } catch (const ApiException &e) {
        return e.message();
    }
    return QString();
}
} // namespace

Q_DECLARE_METATYPE(End)

class TestControllerCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With a limit of 0, GLib lets pool threads end once they have no work instead of keeping
        // them for reuse.
        g_thread_pool_set_max_unused_threads(0);
        // Nothing listens there: no STUN request leaves the machine.
        Settings::setCurrent(Settings::current().withStunServers(QStringLiteral("stun:127.0.0.1:19302"),
                                                                 QStringLiteral("stun:127.0.0.1:19303")));
    }

    // A refused outgoing start has two texts, depending on whether the first start is still
    // preparing or has finished. A refused answer has one text for both cases.
    void refusalsLeaveTheCallAlone_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("settled"); // the first start has finished
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        const QString preparing = QStringLiteral("Arama hazırlanıyor. Lütfen bekle.");
        const QString running = QStringLiteral("Devam eden bir arama var. Önce onu kapat.");
        const QString busy = QStringLiteral("Zaten aktif bir aramadasın.");
        QTest::newRow("call while a call prepares") << "direct" << false << "direct" << preparing;
        QTest::newRow("join while a call prepares") << "direct" << false << "room" << preparing;
        QTest::newRow("answer while a room is joined") << "room" << false << "answer" << busy;
        QTest::newRow("call while in a room") << "room" << true << "direct" << running;
        QTest::newRow("join while calling") << "direct" << true << "room" << running;
        QTest::newRow("answer while in a room") << "room" << true << "answer" << busy;
    }

    void refusalsLeaveTheCallAlone()
    {
        QFETCH(QString, first);
        QFETCH(bool, settled);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        CallWorld w;
        const VoiceRoom room = w.room();
        VelkariController &c = *w.fx.controller;
        // A QCoro task runs at once up to its first suspension, so the controller must already
        // hold the session when this call returns. The task is kept and finished later in the rows
        // that test a start still in preparation.
        QCoro::Task<bool> firstStart
            = first == QLatin1String("room") ? c.joinVoiceRoom(room) : c.startDirectVoiceCall(w.peer->asAppUser());
        QPointer<VoiceCallSession> session = c.activeCall();
        QVERIFY(session);
        if (settled)
            QVERIFY(run(std::move(firstStart)));
        const QString statusBefore = session->status();

        QString failure;
        // In the unsettled rows no event loop has run since the first start, so this second one
        // meets it still preparing.
        if (second == QLatin1String("direct"))
            failure = failureOf(c.startDirectVoiceCall(w.peer->asAppUser()));
        else if (second == QLatin1String("room"))
            failure = failureOf(c.joinVoiceRoom(room));
        // Declared outside the branch because the caller has to live on until its status is
        // checked. Placing its call runs the event loop, so a pending join may move on meanwhile;
        // the expected text is the same either way.
        std::unique_ptr<VoiceCallSession> caller;
        if (second == QLatin1String("answer")) {
            caller = w.peer->session();
            failure = failureOf(c.answerIncomingVoiceCall(w.incomingFrom(*caller)));
        }
        QCOMPARE(failure, expected);
        if (caller) // refused, and the caller hears so at once
            QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        if (!settled)
            QVERIFY(run(std::move(firstStart)));
        // Same pointer, so the refused start neither replaced nor closed the first session.
        QCOMPARE(c.activeCall(), session.data());
        QVERIFY(session->active());
        // Compared for settled calls only: a start that was still preparing may change its status
        // by finishing.
        if (settled)
            QCOMPARE(session->status(), statusBefore);
    }

    // Answering without a microphone is a row of everyEndClearsTheCall.
    void failedCallLeavesNoCall()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        c.setVoiceAudio(missingMicrophone());
        const QString failure = failureOf(c.startDirectVoiceCall(w.peer->asAppUser()));
        QCOMPARE(failure, QStringLiteral("Mikrofon açılamadı. Uygulama mikrofon iznini kontrol et."));
        QVERIFY(!c.activeCall());
        QVERIFY(!c.hasLiveVoiceCall());
        QTest::qWait(200);
        QCOMPARE(w.peer->countOf(QStringLiteral("IncomingCall")), 0);
    }

    // Every way a direct call ends: its media go with it, the call is cleared
    // (the next one starts at once), the user is told how it ended, and the
    // other side hears of an end where it was not refused.
    void everyEndClearsTheCall_data()
    {
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<End>("end");
        QTest::addColumn<QString>("told"); // what the coordinator says ended the call; "" for nothing
        QTest::addColumn<QString>("otherGets"); // what the other side is told at the end; "" for nothing
        QTest::newRow("refused: the media and the call go") << false << End::refused << "Arama reddedildi"
                                                            << "";
        QTest::newRow("refused, and called again at once") << false << End::refusedThenCalled << "Arama reddedildi"
                                                           << "";
        QTest::newRow("unanswered: ended with Cevap yok") << false << End::unanswered << "Cevap yok"
                                                          << "CallEnded";
        QTest::newRow("Kapat: the media go before the signal") << false << End::ownEnd << ""
                                                               << "CallEnded";
        QTest::newRow("the callee hangs up") << false << End::hungUp << "Arama sonlandı"
                                             << "";
        QTest::newRow("the caller hangs up") << true << End::hungUp << "Arama sonlandı"
                                             << "";
        QTest::newRow("answered without a microphone: an end, not a refusal") << true << End::noMicrophone << ""
                                                                              << "CallEnded";
        QTest::newRow("the caller hangs up while the microphone opens")
            << true << End::hungUpWhileOpening << "Arama sonlandı"
            << "CallEnded";
    }

    void everyEndClearsTheCall()
    {
        QFETCH(bool, incoming);
        QFETCH(End, end);
        QFETCH(QString, told);
        QFETCH(QString, otherGets);
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        CallCoordinator &calls = *c.calls();
        QSignalSpy endings(&calls, &CallCoordinator::callEnded);
        const QString burak = w.peer->account.code;
        const bool connects = end == End::hungUp || end == End::ownEnd;
        std::unique_ptr<VoiceCallSession> other; // Burak's side
        QPointer<VoiceCallSession> mine;
        std::optional<QString> failure;
        if (end == End::unanswered)
            calls.setNoAnswerTimeout(std::chrono::milliseconds(300));
        if (end == End::noMicrophone)
            c.setVoiceAudio(missingMicrophone());

        if (incoming) {
            other = w.peer->session();
            const DirectCallSignal signal = w.incomingFrom(*other);
            QCoro::Task<bool> answer = c.answerIncomingVoiceCall(signal);
            mine = c.activeCall(); // none when the microphone failed at once
            // Before any turn of the event loop the answer waits for the
            // microphone: the hub's "CallEnded" could arrive just then.
            if (end == End::hungUpWhileOpening) {
                QVERIFY(mine);
                emit w.fx.realtime->directSignals(DirectCallSignal(QStringLiteral("CallEnded"), burak));
            }
            try {
                const bool up = run(std::move(answer));
                QCOMPARE(up, connects);
            } catch (const ApiException &e) {
                failure = e.message();
            }
        } else {
            QVERIFY(run(c.startDirectVoiceCall(w.peer->asAppUser())));
            mine = c.activeCall();
            QCOMPARE(c.activeCallTitle(), std::optional<QString>(QStringLiteral("Burak ile arama")));
            QTRY_VERIFY_WITH_TIMEOUT(w.peer->lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
            if (connects) {
                other = w.peer->session();
                run(other->answerDirect(*w.peer->lastOfType(QStringLiteral("IncomingCall"))));
            }
        }
        if (connects) {
            // Answered, the call is a conversation; from then on the no-answer
            // limit no longer runs (setting it restarts a running timer).
            QTRY_COMPARE_WITH_TIMEOUT(c.activeCallTitle(), std::optional<QString>(QStringLiteral("Burak ile görüşme")),
                                      10000);
            calls.setNoAnswerTimeout(std::chrono::milliseconds(1));
            CALL_HEARS(mine.data(), burak, kPeerTone);
            CALL_HEARS(other.get(), w.me.code, kControllerTone);
            QCOMPARE(c.activeCall(), mine.data());
            QVERIFY(endings.isEmpty());
        }

        switch (end) {
        case End::refused:
            run(w.peer->realtime->rejectCall(w.me.code));
            break;
        case End::refusedThenCalled:
            // The refusal as the hub hands it over: the session takes it at once.
            emit w.fx.realtime->directSignals(DirectCallSignal(QStringLiteral("CallRejected"), burak));
            QVERIFY(mine && mine->isClosed() && !mine->microphoneOpen());
            // Over, its notification still to come: it is no call for a new start.
            QCOMPARE(failureOf(c.startDirectVoiceCall(w.peer->asAppUser())), QString());
            QVERIFY(c.activeCall() && c.activeCall() != mine.data());
            break;
        case End::unanswered:
            break; // the limit ends it
        case End::ownEnd: {
            const int endCalls = w.fx.server->hubInvocations(QStringLiteral("EndCall"));
            QCoro::Task<void> ending = c.endActiveVoiceCall();
            // Released before the hub has even taken "EndCall".
            QVERIFY(mine && mine->isClosed() && !mine->microphoneOpen());
            QCOMPARE(w.fx.server->hubInvocations(QStringLiteral("EndCall")), endCalls);
            run(std::move(ending));
            QCOMPARE(w.fx.server->hubInvocations(QStringLiteral("EndCall")), endCalls + 1);
            break;
        }
        case End::hungUp:
            run(other->end());
            break;
        case End::noMicrophone:
            QCOMPARE(failure.value_or(QString()),
                     QStringLiteral("Mikrofon açılamadı. Uygulama mikrofon iznini kontrol et."));
            break;
        case End::hungUpWhileOpening:
            QVERIFY2(!failure, qPrintable(failure.value_or(QString()))); // an end, not a failure to show
            break;
        }

        if (told.isEmpty()) {
            QVERIFY(endings.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(endings.size(), 1, 10000);
            QCOMPARE(endings.at(0).at(0).toString(), told);
            QCOMPARE(endings.at(0).at(1).toBool(), false);
        }
        if (end != End::refusedThenCalled) {
            QTRY_VERIFY_WITH_TIMEOUT(!c.activeCall(), 10000);
            QVERIFY(!c.hasLiveVoiceCall());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!mine, 10000); // released and gone
        if (!otherGets.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(w.peer->countOf(otherGets) > 0, 10000);
        if (end == End::noMicrophone || end == End::hungUpWhileOpening) {
            // The caller hears of an end, never a refusal, and no answer ever reached it.
            QTRY_COMPARE_WITH_TIMEOUT(other->status(), QStringLiteral("Arama sonlandı"), 10000);
            QCOMPARE(w.peer->countOf(QStringLiteral("CallRejected")), 0);
            QCOMPARE(w.peer->countOf(QStringLiteral("CallAnswered")), 0);
        }

        // Nothing of it is left in the way: the next call starts at once.
        c.setVoiceAudio(webrtc::AudioConfig::testTone(kControllerTone));
        if (end != End::refusedThenCalled)
            QCOMPARE(failureOf(c.startDirectVoiceCall(w.peer->asAppUser())), QString());
        QVERIFY(c.activeCall() && c.activeCall()->active());
        run(c.endActiveVoiceCall());
        if (other)
            run(other->end());
    }

    void voiceChoicesReachEveryNewCall()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        UserPreferences &preferences = *c.preferences();
        // Every default keeps today's call: the default devices, processing
        // asked for, the microphone open from the start.
        webrtc::AudioConfig audio = c.voiceAudio();
        QCOMPARE(audio.source, webrtc::AudioConfig::Source::TestTone);
        QVERIFY(audio.inputDevice.isEmpty() && audio.outputDevice.isEmpty() && audio.voiceProcessing);
        {
            auto callee = w.peer->session();
            w.callPeer(*callee);
            VoiceCallSession *session = c.activeCall();
            QVERIFY(!session->pushToTalk() && session->microphoneOpen());
            CALL_HEARS(callee.get(), w.me.code, kControllerTone);
            CALL_HEARS(session, w.peer->account.code, kPeerTone);
            // One end, seen by the other side before the next call: a late
            // "EndCall" of this one would reach the server during the next.
            run(c.endActiveVoiceCall());
            QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Arama sonlandı"), 10000);
        }

        // The choices join the command line's tone, which still wins over the device.
        preferences.setInputDevice(QStringLiteral("pulse/velkari-unplugged-microphone"));
        preferences.setVoiceProcessing(false);
        preferences.setPushToTalk(true);
        audio = c.voiceAudio();
        QCOMPARE(audio.source, webrtc::AudioConfig::Source::TestTone);
        QCOMPARE(audio.inputDevice, QStringLiteral("pulse/velkari-unplugged-microphone"));
        QVERIFY(!audio.voiceProcessing);
        auto callee = w.peer->session();
        w.callPeer(*callee);
        VoiceCallSession *session = c.activeCall();
        QVERIFY(session->pushToTalk() && !session->microphoneOpen());
        CALL_HEARS(session, w.peer->account.code, kPeerTone);
        // The closed microphone sends silence: the callee hears nothing.
        QTRY_VERIFY2_WITH_TIMEOUT(!callee->rendererFor(w.me.code) || silent(callee.get(), w.me.code),
                                  qPrintable(heard(callee.get(), w.me.code)), 10000);
        // The switch counts during the call too.
        preferences.setPushToTalk(false);
        QVERIFY(!session->pushToTalk() && session->microphoneOpen());
        CALL_HEARS(callee.get(), w.me.code, kControllerTone);
        run(callee->end());
    }

    void endedCallDoesNotRefuseTheNextIncomingCall()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        auto callee = w.peer->session();
        w.callPeer(*callee);
        QPointer<VoiceCallSession> ended = c.activeCall();
        run(callee->end());
        QTRY_VERIFY_WITH_TIMEOUT(!c.activeCall(), 10000);

        auto caller = w.peer->session();
        const DirectCallSignal incoming = w.incomingFrom(*caller);
        QVERIFY(run(c.answerIncomingVoiceCall(incoming)));
        QVERIFY(c.activeCall() && c.activeCall() != ended);
        QCOMPARE(c.activeCallTitle(), std::optional<QString>(QStringLiteral("Burak ile görüşme")));
        CALL_HEARS(c.activeCall(), w.peer->account.code, kPeerTone);
        CALL_HEARS(caller.get(), w.me.code, kControllerTone);
        QCOMPARE(w.peer->countOf(QStringLiteral("CallRejected")), 0);
    }

    void startEndedDuringPreparationIsCancelled_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("end button") << false;
        QTest::newRow("sign-out") << true;
    }

    void startEndedDuringPreparationIsCancelled()
    {
        QFETCH(bool, signOut);
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        // Not awaited: the start runs up to its first suspension and stays pending, while the
        // session is already the active call. The end or the sign-out then comes in the middle of
        // the preparation.
        QCoro::Task<bool> start = c.startDirectVoiceCall(w.peer->asAppUser());
        QVERIFY(c.activeCall());
        if (signOut)
            run(c.logout());
        else
            run(c.endActiveVoiceCall());
        QVERIFY(!c.activeCall());
        // A cancelled start finishes with false. If it threw instead, run() would pass the
        // exception on and the test would fail here.
        QCOMPARE(run(std::move(start)), false); // no failure to show
        QVERIFY(!c.hasLiveVoiceCall());
        QCOMPARE(c.errorText(), QString());
    }

    void lostSessionEndsTheCall()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        auto callee = w.peer->session();
        w.callPeer(*callee);
        CALL_HEARS(callee.get(), w.me.code, kControllerTone);
        QSignalSpy signedIn(&c, &VelkariController::signedInChanged);
        // What a refused token refresh does to the API client.
        w.fx.api->clearSession();
        // No logout() was called, so the controller has to notice the lost session itself and drop
        // the call.
        QTRY_VERIFY_WITH_TIMEOUT(!c.activeCall(), 10000);
        // Checked at the callee, so the end has to reach the other side and not merely clear the
        // controller's own state.
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Arama sonlandı"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.fx.realtime->connected(), 10000);
        QVERIFY(!c.signedIn());
    }

    void reconnectWaitsForTheCall()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        const VoiceRoom room = w.room();
        QVERIFY(run(c.joinVoiceRoom(room)));
        // Signing in has already negotiated, so the test compares with this count rather than with
        // 0. If it is 1, it must stay 1 during the call and become 2 after it.
        const int before = w.fx.proxy->count(kNegotiate);
        run(c.reconnectRealtimeChannels());
        // Gives a reconnect that was not put off the time to show up at the proxy.
        QTest::qWait(300);
        QCOMPARE(w.fx.proxy->count(kNegotiate), before);
        QVERIFY(c.activeCall()->active());
        // Ending the call lets the postponed reconnect go ahead, without a second request from the
        // test.
        run(c.endActiveVoiceCall());
        QTRY_COMPARE_WITH_TIMEOUT(w.fx.proxy->count(kNegotiate), before + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w.fx.realtime->connected(), 10000);
    }

    void roomPreviewFollowsTheSession()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        const VoiceRoom room = w.room();
        auto other = w.peer->session();
        // The peer is in the room first, so the controller joins one that already has a
        // participant to list and to hear.
        run(other->joinGroupRoom(room.id()));
        QVERIFY(other->active());

        QVERIFY(run(c.joinVoiceRoom(room)));
        QCOMPARE(c.activeCallTitle(), std::optional<QString>(room.name()));
        QCOMPARE(c.activeCallRoomId(), std::optional<qint64>(room.id()));
        CALL_HEARS(c.activeCall(), w.peer->account.code, kPeerTone);
        CALL_HEARS(other.get(), w.me.code, kControllerTone);
        // Asks the controller afresh on each call, so the same check can be repeated after each
        // event.
        const auto codes = [&c, &room] {
            QStringList out;
            for (const VoiceRoomParticipant &p : c.participantsForVoiceRoom(room.id()))
                out.append(p.velkariCode());
            return out;
        };
        // The peer alone is expected: the controller's own user is not in the list although that
        // user is in the room too.
        QCOMPARE(codes(), QStringList{w.peer->account.code});
        // The hub's word on this room waits while the session writes it.
        emit w.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::participants(room.id(), {}));
        QCOMPARE(codes(), QStringList{w.peer->account.code});
        // The check before this catches a change made directly by the signal, the one after it a
        // change made later from the event loop.
        QTest::qWait(200);
        QCOMPARE(codes(), QStringList{w.peer->account.code});

        run(c.endActiveVoiceCall());
        // The peer is still in the room, so the empty list comes from the held event that named no
        // participants and not from the peer leaving.
        QCOMPARE(codes(), QStringList()); // the held events, in order
        run(other->end());
    }
};

// Gives the tests a QCoreApplication without a GUI; run() and the QTRY macros need its event loop.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestControllerCalls)
#include "test_controller_calls.moc"
