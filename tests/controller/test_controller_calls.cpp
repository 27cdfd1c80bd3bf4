// The controller's one active call, against the development server's hub
// with test tones as microphones: the refusals, failed and cancelled starts,
// a call the other side ended, sign-out, the deferred hub reconnect and the
// room preview while the user is in the room.
#include <QSignalSpy>
#include <QTest>
#include <glib.h>

#include "call_peer.h"
#include "models/settings.h"

using namespace velkari;
using namespace velkari::test;

namespace {
const QString kNegotiate = QStringLiteral("POST /hubs/chat/negotiate");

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
    ~CallWorld()
    {
        if (fx.controller)
            run(fx.controller->endActiveVoiceCall());
    }

    // A room of a group both users belong to.
    VoiceRoom room()
    {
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
        QList<DirectCallSignal> received;
        const QMetaObject::Connection listening
            = QObject::connect(fx.realtime.get(), &RealtimeService::directSignals, &caller,
                               [&received](const DirectCallSignal &s) { received.append(s); });
        run(caller.startDirect(AppUser::fromJson(QJsonObject{{"velkariCode", me.code}, {"name", me.name}})));
        (void)QTest::qWaitFor(
            [&received] { return !received.isEmpty() && received.last().type() == QStringLiteral("IncomingCall"); },
            10000);
        QObject::disconnect(listening);
        return received.value(received.size() - 1);
    }

    // The controller calls the peer, who answers with `callee`.
    void callPeer(VoiceCallSession &callee)
    {
        QVERIFY(run(fx.controller->startDirectVoiceCall(peer->asAppUser())));
        QTRY_VERIFY_WITH_TIMEOUT(peer->lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        run(callee.answerDirect(*peer->lastOfType(QStringLiteral("IncomingCall"))));
        QVERIFY2(callee.active(), qPrintable(callee.error().value_or(QString())));
    }
};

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

class TestControllerCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        g_thread_pool_set_max_unused_threads(0);
        // Nothing listens there: no STUN request leaves the machine.
        Settings::setCurrent(Settings::current().withStunServers(QStringLiteral("stun:127.0.0.1:19302"),
                                                                 QStringLiteral("stun:127.0.0.1:19303")));
    }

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
        QCoro::Task<bool> firstStart
            = first == QLatin1String("room") ? c.joinVoiceRoom(room) : c.startDirectVoiceCall(w.peer->asAppUser());
        QPointer<VoiceCallSession> session = c.activeCall();
        QVERIFY(session);
        if (settled)
            QVERIFY(run(std::move(firstStart)));
        const QString statusBefore = session->status();

        QString failure;
        if (second == QLatin1String("direct"))
            failure = failureOf(c.startDirectVoiceCall(w.peer->asAppUser()));
        else if (second == QLatin1String("room"))
            failure = failureOf(c.joinVoiceRoom(room));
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
        QCOMPARE(c.activeCall(), session.data());
        QVERIFY(session->active());
        if (settled)
            QCOMPARE(session->status(), statusBefore);
    }

    void failedStartLeavesNoCall_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("calling") << false;
        QTest::newRow("answering") << true;
    }

    void failedStartLeavesNoCall()
    {
        QFETCH(bool, answering);
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        webrtc::AudioConfig missing;
        missing.source = webrtc::AudioConfig::Source::Missing;
        missing.sink = webrtc::AudioConfig::Sink::Measure;
        c.setVoiceAudio(missing);
        QSignalSpy callChanged(&c, &VelkariController::activeCallChanged);
        QString failure;
        std::unique_ptr<VoiceCallSession> caller;
        if (answering) {
            caller = w.peer->session();
            failure = failureOf(c.answerIncomingVoiceCall(w.incomingFrom(*caller)));
        } else {
            failure = failureOf(c.startDirectVoiceCall(w.peer->asAppUser()));
        }
        QCOMPARE(failure, QStringLiteral("Mikrofon açılamadı. Uygulama mikrofon iznini kontrol et."));
        QVERIFY(!c.activeCall());
        QVERIFY(!c.hasLiveVoiceCall());
        if (answering) {
            // A failed answer tells the caller at once instead of letting it ring.
            QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
            run(caller->end());
        } else {
            QTest::qWait(200);
            QCOMPARE(w.peer->countOf(QStringLiteral("IncomingCall")), 0);
        }
    }

    void callTheOtherSideEndedStaysUntilClosed()
    {
        CallWorld w;
        VelkariController &c = *w.fx.controller;
        auto callee = w.peer->session();
        w.callPeer(*callee);
        QPointer<VoiceCallSession> session = c.activeCall();
        CALL_HEARS(session.data(), w.peer->account.code, kPeerTone);
        CALL_HEARS(callee.get(), w.me.code, kControllerTone);

        // The other side's "CallEnded", as the hub hands it over; the server
        // still knows the call, so the "EndCall" sent below reaches the peer.
        emit w.fx.realtime->directSignals(DirectCallSignal(QStringLiteral("CallEnded"), w.peer->account.code));
        QTRY_COMPARE_WITH_TIMEOUT(session->status(), QStringLiteral("Arama sonlandı"), 10000);
        QVERIFY(!session->active()); // microphone and peer released
        QTest::qWait(200);
        QCOMPARE(c.activeCall(), session.data());
        QCOMPARE(c.activeCallTitle(), std::optional<QString>(QStringLiteral("Burak ile arama")));
        QVERIFY(!c.hasLiveVoiceCall());

        const int endsBefore = w.peer->countOf(QStringLiteral("CallEnded"));
        run(c.endActiveVoiceCall());
        QVERIFY(!c.activeCall());
        QTRY_COMPARE_WITH_TIMEOUT(w.peer->countOf(QStringLiteral("CallEnded")), endsBefore + 1, 10000);
        QTRY_VERIFY(!session); // disposed and deleted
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
        QTRY_COMPARE_WITH_TIMEOUT(ended->status(), QStringLiteral("Arama sonlandı"), 10000);

        auto caller = w.peer->session();
        const DirectCallSignal incoming = w.incomingFrom(*caller);
        QVERIFY(run(c.answerIncomingVoiceCall(incoming)));
        QVERIFY(c.activeCall() && c.activeCall() != ended);
        QCOMPARE(c.activeCallTitle(), std::optional<QString>(QStringLiteral("Burak arıyor")));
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
        QCoro::Task<bool> start = c.startDirectVoiceCall(w.peer->asAppUser());
        QVERIFY(c.activeCall());
        if (signOut)
            run(c.logout());
        else
            run(c.endActiveVoiceCall());
        QVERIFY(!c.activeCall());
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
        QTRY_VERIFY_WITH_TIMEOUT(!c.activeCall(), 10000);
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
        const int before = w.fx.proxy->count(kNegotiate);
        run(c.reconnectRealtimeChannels());
        QTest::qWait(300);
        QCOMPARE(w.fx.proxy->count(kNegotiate), before);
        QVERIFY(c.activeCall()->active());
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
        run(other->joinGroupRoom(room.id()));
        QVERIFY(other->active());

        QVERIFY(run(c.joinVoiceRoom(room)));
        QCOMPARE(c.activeCallTitle(), std::optional<QString>(room.name()));
        QCOMPARE(c.activeCallRoomId(), std::optional<qint64>(room.id()));
        CALL_HEARS(c.activeCall(), w.peer->account.code, kPeerTone);
        CALL_HEARS(other.get(), w.me.code, kControllerTone);
        const auto codes = [&c, &room] {
            QStringList out;
            for (const VoiceRoomParticipant &p : c.participantsForVoiceRoom(room.id()))
                out.append(p.velkariCode());
            return out;
        };
        QCOMPARE(codes(), QStringList{w.peer->account.code});
        // The hub's word on this room waits while the session writes it.
        emit w.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::participants(room.id(), {}));
        QCOMPARE(codes(), QStringList{w.peer->account.code});
        QTest::qWait(200);
        QCOMPARE(codes(), QStringList{w.peer->account.code});

        run(c.endActiveVoiceCall());
        QCOMPARE(codes(), QStringList()); // the held events, in order
        run(other->end());
    }
};

QTEST_GUILESS_MAIN(TestControllerCalls)
#include "test_controller_calls.moc"
