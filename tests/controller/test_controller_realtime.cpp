// Real-time dispatch of the controller: notifications for what is not on
// screen, de-duplication, dashboard reloads, voice-room participants and the
// hub reconnect, against the development server's hub.
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "controller_fixture.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// Written the way the fixture's proxy records requests. The tests use its count as the number of
// dashboard loads.
const QString kChats = QStringLiteral("GET /api/mobile/chats");
// A new hub connection begins with this request, so its count tells how many connections were
// tried.
const QString kNegotiate = QStringLiteral("POST /hubs/chat/negotiate");

// Goes through the JSON parser, so a test names just the fields it is about and the others are
// left as missing.
RealtimeMessageChange change(const QJsonObject &object)
{
    return RealtimeMessageChange::fromJson(object);
}

// The title is the same whatever the key, so the notification lines are alike and their number
// alone tells how many changes got through.
RealtimeMessageChange keyed(const QString &key)
{
    return change({{QStringLiteral("eventType"), QStringLiteral("message.created")},
                   {QStringLiteral("changeId"), key},
                   {QStringLiteral("notificationTitle"), QStringLiteral("Yeni mesaj")}});
}

// A client of its own: start-up without a session, hub events fed by hand.
struct Dispatch {
    // Without a sign-in no server events mix with the ones fed in, so the exact counts hold.
    ControllerFixture fx;
    LogLines log;
    Dispatch()
    {
        fx.startClient();
        run(fx.controller->bootstrap());
    }
    // Emits the realtime object's own signal, which starts the controller's dispatch just as a hub
    // delivery does.
    void deliver(const RealtimeMessageChange &c) { emit fx.realtime->changes(c); }
};
} // namespace

// The tests with accounts go through the server and wait up to ten seconds for the hub; those
// built on Dispatch feed events directly and wait milliseconds. A check that nothing happened
// comes after a short pause, because absence cannot be waited for.
class TestControllerRealtime : public QObject {
    Q_OBJECT

private slots:
    void messageInAnotherConversationNotifiesAndReloads()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        const auto other = fx.otherClient(ali);
        LogLines log;
        // This signal hands changes on to the open page, apart from notifying and reloading.
        QSignalSpy pageFeed(fx.controller.get(), &VelkariController::realtimeChanges);
        // Signing in has already loaded the chats, so later counts are compared with this one and
        // not with zero.
        const int chatsBefore = fx.proxy->count(kChats);

        run(other->sendMessage(std::nullopt, QStringLiteral("Merhaba"), std::nullopt, ayse.code));
        QTRY_COMPARE_WITH_TIMEOUT(log.notifications(), QStringList{QStringLiteral("Ali")}, 10000);
        // The unread count comes with the reloaded dashboard, so reaching 1 shows that the load
        // has finished and not merely started.
        QTRY_COMPARE_WITH_TIMEOUT(fx.controller->dashboard().unreadTotal(), qint64(1), 10000);
        // At least one more load; with a live server the exact number is left open.
        QVERIFY(fx.proxy->count(kChats) > chatsBefore);
        // The change is passed on once even though no conversation is open.
        QCOMPARE(pageFeed.size(), 1);
        QCOMPARE(pageFeed.first().first().value<RealtimeMessageChange>().eventType(),
                 QStringLiteral("message.created"));
    }

    void messageInOpenConversationOnlyReloads()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        const auto other = fx.otherClient(ali);
        LogLines log;
        QSignalSpy pageFeed(fx.controller.get(), &VelkariController::realtimeChanges);
        // Marks the chat with Ali as the one on screen, which has to happen before he writes.
        fx.controller->setActiveDirect(ali.code);
        const int chatsBefore = fx.proxy->count(kChats);

        run(other->sendMessage(std::nullopt, QStringLiteral("Orada mısın?"), std::nullopt, ayse.code));
        // Shows that the message has arrived, so the missing notification below cannot be put down
        // to a slow hub.
        QTRY_COMPARE_WITH_TIMEOUT(pageFeed.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(fx.proxy->count(kChats) > chatsBefore, 10000);
        // Leaves time for a notification that should not come.
        QTest::qWait(100);
        QCOMPARE(log.notifications(), QStringList());

        // Its key was not used up: once the page is closed, the same change notifies.
        fx.controller->setActiveDirect(std::nullopt);
        // Replays the very change the spy caught, with the same key. It notifies now, so a key is
        // remembered when a notification is made and not when a change is merely seen.
        emit fx.realtime->changes(pageFeed.first().first().value<RealtimeMessageChange>());
        QTRY_COMPARE(log.notifications(), QStringList{QStringLiteral("Ali")});
    }

    void refreshEventsReloadWithoutNotifying()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        const auto other = fx.otherClient(ali);
        LogLines log;

        // The server asks the invited user's client to refresh.
        const ChatGroup group = run(other->createGroup(QStringLiteral("Proje")));
        run(other->inviteToGroup(group.id(), ayse.code));
        // The test never asks for a reload, so the invitation can appear only if the controller
        // acted on the server's event.
        QTRY_COMPARE_WITH_TIMEOUT(fx.controller->dashboard().invitations().size(), 1, 10000);
        QCOMPARE(log.notifications(), QStringList());

        // In the group, its messages notify under the group's name unless it is open.
        run(fx.api->acceptInvite(fx.controller->dashboard().invitations().first().id()));
        // Set before the message is sent, or the message could be dispatched while the group still
        // counts as closed.
        fx.controller->setActiveGroup(group.id());
        QSignalSpy pageFeed(fx.controller.get(), &VelkariController::realtimeChanges);
        run(other->sendMessage(std::nullopt, QStringLiteral("Toplantı 3'te"), group.id(), std::nullopt));
        // The membership refresh may reach the open page too; wait for the message itself.
        const auto messagesOnPage = [&pageFeed] {
            // Counts message events alone, leaving out refreshes. The spy is captured by
            // reference, so each retry of the check below sees what has arrived since.
            return std::count_if(pageFeed.cbegin(), pageFeed.cend(), [](const QList<QVariant> &args) {
                return args.first().value<RealtimeMessageChange>().eventType() == QStringLiteral("message.created");
            });
        };
        QTRY_COMPARE_WITH_TIMEOUT(messagesOnPage(), 1, 10000);
        QCOMPARE(log.notifications(), QStringList());
        fx.controller->setActiveDirect(ali.code); // another conversation now
        run(other->sendMessage(std::nullopt, QStringLiteral("Geliyor musun?"), group.id(), std::nullopt));
        // The list must hold this one line, so the earlier message in the open group and the
        // refreshes have left none behind.
        QTRY_COMPARE_WITH_TIMEOUT(log.notifications(), QStringList{QStringLiteral("Proje")}, 10000);
    }

    void notificationTitleAndFilter_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QStringList>("expected");
        const QString type = QStringLiteral("eventType");
        const QString title = QStringLiteral("notificationTitle");
        const QString body = QStringLiteral("notificationBody");
        const QString sender = QStringLiteral("senderName");
        const QString group = QStringLiteral("groupName");
        const QString created = QStringLiteral("message.created");
        // All three names are present and the notification title wins. The following rows take
        // them away in turn: sender, then group, then the application's name.
        QTest::newRow("title first") << QJsonObject{{type, created},
                                                    {title, "Başlık"},
                                                    {sender, "Ali"},
                                                    {group, "Proje"}}
                                     << QStringList{"Başlık"};
        QTest::newRow("else sender") << QJsonObject{{type, created}, {sender, "Ali"}, {group, "Proje"}}
                                     << QStringList{"Ali"};
        // An empty title counts as missing, so the search goes on to the group's name.
        QTest::newRow("else group") << QJsonObject{{type, created}, {title, ""}, {group, "Proje"}}
                                    << QStringList{"Proje"};
        QTest::newRow("else Velkari") << QJsonObject{{type, created}} << QStringList{"Velkari"};
        // Messages and calls notify even with no text at all, which is not so for other types.
        QTest::newRow("call without texts") << QJsonObject{{type, "call"}} << QStringList{"Velkari"};
        // A refresh stays silent even when it carries a title: it is there to reload.
        QTest::newRow("refresh with a title") << QJsonObject{{type, "refresh"}, {title, "Başlık"}} << QStringList();
        // A sender's name is not enough for an unlisted type.
        QTest::newRow("other type, nothing to say") << QJsonObject{{type, "device"}, {sender, "Ali"}} << QStringList();
        // A body is enough to make the same type notify, and with no name given the title is the
        // application's.
        QTest::newRow("other type with a body")
            << QJsonObject{{type, "device"}, {body, "Bir şey oldu"}} << QStringList{"Velkari"};
    }

    void notificationTitleAndFilter()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QStringList, expected);
        // New for each row, so the log holds the lines of one change only.
        Dispatch d;
        d.deliver(change(object));
        // The wait matters for the rows that expect no line; without it a late one would be
        // missed.
        QTest::qWait(20);
        QCOMPARE(d.log.notifications(), expected);
    }

    void duplicatesNotifyOnceAndReloadEachTime()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        // Lets loads left over from the sign-in end, since the counts below must match exactly.
        QTest::qWait(50);
        LogLines log;
        const int chatsBefore = fx.proxy->count(kChats);
        emit fx.realtime->changes(keyed(QStringLiteral("message:41")));
        // Waiting for the first reload keeps the two changes apart, so the second must bring a
        // load of its own.
        QTRY_COMPARE(fx.proxy->count(kChats), chatsBefore + 1);
        QTest::qWait(50); // the first load has finished
        emit fx.realtime->changes(keyed(QStringLiteral("message:41")));
        QTRY_COMPARE(fx.proxy->count(kChats), chatsBefore + 2);
        // One line for two deliveries: the repeated key stops the notification but not the reload,
        // which had to happen for the count above.
        QCOMPARE(log.notifications(), QStringList{QStringLiteral("Yeni mesaj")});
    }

    void eightyKeysAreRemembered()
    {
        Dispatch d;
        // The loop includes 80 and so delivers 81 different keys, k0 to k80. With room for 80, the
        // last one pushes out k0 and leaves k1 to k80.
        for (int i = 0; i <= 80; ++i)
            d.deliver(keyed(QStringLiteral("k%1").arg(i)));
        // All the keys are new, so all 81 notify.
        QCOMPARE(d.log.notifications().size(), 81);
        d.deliver(keyed(QStringLiteral("k80"))); // still remembered
        d.deliver(keyed(QStringLiteral("k1"))); // the oldest still remembered
        QTest::qWait(20);
        // Neither repeat notified. Had the memory held 79 keys, k1 would have been forgotten and
        // this would be 82.
        QCOMPARE(d.log.notifications().size(), 81);
        d.deliver(keyed(QStringLiteral("k0"))); // pushed out by the 81st key
        QTest::qWait(20);
        // k0 notifies again. With room for 81 keys it would still be known and the count would
        // stay at 81, so the two checks together fix the size at 80.
        QCOMPARE(d.log.notifications().size(), 82);
    }

    void keysSurviveSignOut()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        LogLines log;
        emit fx.realtime->changes(keyed(QStringLiteral("message:7")));
        run(fx.controller->logout());
        // Changes notify without a session too, as the Dispatch tests show, so the silence here
        // comes from the remembered key and not from being signed out.
        emit fx.realtime->changes(keyed(QStringLiteral("message:7")));
        QTest::qWait(50);
        QCOMPARE(log.notifications().size(), 1);
    }

    void voiceRoomParticipantsFollowRoomEvents()
    {
        Dispatch d;
        const VoiceRoomParticipant ali(QStringLiteral("ALI1"), QStringLiteral("Ali"));
        const VoiceRoomParticipant ayse(QStringLiteral("AYS1"), QStringLiteral("Ayşe"));
        // Same code as the first Ali but another name, to show that the code decides who a
        // participant is.
        const VoiceRoomParticipant aliAgain(QStringLiteral("ALI1"), QStringLiteral("Ali B."));
        // Joins code and name and keeps the list's order, so one comparison covers who is there,
        // under which name and in which place.
        auto codes = [&d](qint64 room) {
            QStringList out;
            for (const VoiceRoomParticipant &p : d.fx.controller->participantsForVoiceRoom(room))
                out.append(p.velkariCode() + u'/' + p.name());
            return out;
        };
        // The general signal and the three narrower ones are watched together, to show who is told
        // and who is left alone.
        QSignalSpy changed(d.fx.controller.get(), &VelkariController::changed);
        QSignalSpy rooms(d.fx.controller.get(), &VelkariController::voiceRoomParticipantsChanged);
        QSignalSpy dashboard(d.fx.controller.get(), &VelkariController::dashboardChanged);
        QSignalSpy call(d.fx.controller.get(), &VelkariController::activeCallChanged);
        // A participants event brings the room's whole list.
        emit d.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::participants(5, {ali, ayse}));
        QCOMPARE(codes(5), (QStringList{"ALI1/Ali", "AYS1/Ayşe"}));
        emit d.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::participantJoined(5, aliAgain));
        // The old entry with code ALI1 is gone and the new one stands at the end, so a second join
        // neither doubles a participant nor keeps the old name or place.
        QCOMPARE(codes(5), (QStringList{"AYS1/Ayşe", "ALI1/Ali B."}));
        // Leaving is by code alone; the event carries no name.
        emit d.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::participantLeft(5, QStringLiteral("AYS1")));
        QCOMPARE(codes(5), (QStringList{"ALI1/Ali B."}));
        // This event and the invitation after it concern the same room but say nothing about its
        // participants, so the list must stay as it is.
        emit d.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::joined(5, QStringLiteral("Oda")));
        emit d.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::invitation(
            5, 2, QStringLiteral("Proje"), QStringLiteral("Oda"), QStringLiteral("Ali")));
        QCOMPARE(codes(5), (QStringList{"ALI1/Ali B."}));
        // A room nobody has reported on gives an empty list.
        QCOMPARE(codes(6), QStringList());
        QTRY_COMPARE(changed.size(), 1); // five events in one turn, one notification
        // Only room 5's readers hear of it; the dashboard's and the call's do not.
        QCOMPARE(rooms.size(), 1);
        // The signal carries the room's id, so a view can pass over rooms it does not show.
        QCOMPARE(rooms.at(0).at(0).toLongLong(), 5);
        QCOMPARE(dashboard.size(), 0);
        QCOMPARE(call.size(), 0);
        // An event that leaves the list as it was announces nothing for the room.
        emit d.fx.realtime->groupRoomEvents(GroupVoiceRoomEvent::participants(5, {aliAgain}));
        // The general signal still comes. Waiting for it also makes sure the event has been dealt
        // with before the room's count is checked.
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(rooms.size(), 1);
    }

    // What the server sent while the hub was away is not sent again: the
    // dashboard catches up when the hub is back.
    void dashboardCatchesUpWhenTheHubIsBack()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        const Account ali = fx.createUser(QStringLiteral("Ali"));
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        const auto other = fx.otherClient(ali);
        // Starting from zero, a later 1 can come only from the message sent while the hub was
        // down.
        QCOMPARE(fx.controller->dashboard().unreadTotal(), qint64(0));
        // Waits for the stop to finish, so the message is certain to be sent while there is no
        // connection.
        run(fx.realtime->stop());
        run(other->sendMessage(std::nullopt, QStringLiteral("Neredesin?"), std::nullopt, ayse.code));
        // Taken after the message was sent and just before the restart, so the loads counted are
        // those the return of the hub causes.
        const int chatsBefore = fx.proxy->count(kChats);
        run(fx.realtime->start());
        QVERIFY(fx.realtime->connected());
        QTRY_COMPARE_WITH_TIMEOUT(fx.controller->dashboard().unreadTotal(), qint64(1), 10000);
        // Exactly one load: coming back must not reload the dashboard twice.
        QCOMPARE(fx.proxy->count(kChats), chatsBefore + 1);
    }

    void reconnectWhileSignedOutDoesNothing()
    {
        ControllerFixture fx;
        fx.startClient();
        run(fx.controller->bootstrap());
        run(fx.controller->reconnectRealtimeChannels());
        QTest::qWait(100);
        // Nothing at all went to the server, which covers the start-up without a session as well
        // as the reconnect.
        QCOMPARE(fx.proxy->requests(), QStringList());
        QVERIFY(!fx.realtime->connected());
    }

    void reconnectWhileSignedInMakesOneNewConnection()
    {
        ControllerFixture fx;
        const Account ayse = fx.createUser(QStringLiteral("Ayse"));
        fx.startSignedIn(ayse);
        if (QTest::currentTestFailed())
            return;
        // The sign-in has already negotiated once, so the test counts from here.
        const int before = fx.proxy->count(kNegotiate);
        const QString config = QStringLiteral("GET /api/mobile/realtime/config");
        const int configsBefore = fx.proxy->count(config);
        run(fx.controller->reconnectRealtimeChannels());
        QVERIFY(fx.realtime->connected());
        // The reconnect is one new connection and not several attempts.
        QCOMPARE(fx.proxy->count(kNegotiate), before + 1);
        // The old connection's close armed a retry (5 s away). Let it fire
        // now: it must find the new connection up and leave it alone.
        QTRY_VERIFY(fx.realtime->retryPending());
        // This has to shorten the retry that is already armed. At five seconds it would take as
        // long as QTRY's default wait, and the next check would be a race.
        fx.realtime->setRetryInterval(std::chrono::milliseconds(10));
        // No longer pending means that the retry has fired; until then the counts below would
        // prove nothing.
        QTRY_VERIFY(!fx.realtime->retryPending());
        QTest::qWait(300); // room for a wrong second connection to show
        QCOMPARE(fx.proxy->count(kNegotiate), before + 1);
        // The configuration was fetched once, for the reconnect. The retry stopped before asking
        // for it again.
        QCOMPARE(fx.proxy->count(config), configsBefore + 1);
        QVERIFY(fx.realtime->connected());
    }
};

// Needs no display, as the controller is tested without any window. The .moc include must stay,
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestControllerRealtime)
#include "test_controller_realtime.moc"
