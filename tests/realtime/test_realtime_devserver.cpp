// RealtimeService against the in-process development server, signed in through
// the real login flow: events from other users' actions, call and room relays
// between two services, a server restart, sign-out, stop and start.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "dev_server.h"
#include "log_capture.h"
#include "realtime/realtime_service.h"
#include "task_runner.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;
using std::chrono::milliseconds;
using velkari::devserver::DevServer;

namespace {
const QString password = u"Gizli-parola-42"_s;

// One signed-in user with a service, and everything its streams delivered.
struct Client {
    QString email;
    QString code;
    QString name;
    // Declared before the service, which holds a raw pointer to it: members are destroyed in
    // reverse order, so the service goes first.
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<RealtimeService> service;
    QList<RealtimeMessageChange> changes;
    QList<DirectCallSignal> direct;
    QList<GroupVoiceRoomEvent> rooms;
    // The underscore is needed because Qt defines "signals" as a macro.
    QList<GroupVoiceSignal> signals_;

    // Requests a security code, hands it back in the login, and then builds a service on the
    // signed-in API. The service is not started here; the tests do that, so they can watch it
    // happen. The code is optional in the reply, and without it the login cannot be made, hence
    // the exception.
    void signIn(const QUrl &base)
    {
        api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                           std::make_shared<FixedKeySource>(QByteArray(32, 'k')), base);
        const ApiResult<SecurityChallenge> challenge = runTask(api->securityCode(u"login"_s));
        if (!challenge.data || !challenge.data->code())
            throw std::runtime_error("no security code");
        runTask(api->login(email, password, *challenge.data->code()));
        service = std::make_unique<RealtimeService>(api.get());
        // The lambdas here capture this Client by address, so it must stay where it is while the
        // service lives. With the service as context object, the connections end together with it.
        QObject::connect(service.get(), &RealtimeService::changes, service.get(),
                         [this](const RealtimeMessageChange &c) { changes.append(c); });
        QObject::connect(service.get(), &RealtimeService::directSignals, service.get(),
                         [this](const DirectCallSignal &s) { direct.append(s); });
        QObject::connect(service.get(), &RealtimeService::groupRoomEvents, service.get(),
                         [this](const GroupVoiceRoomEvent &e) { rooms.append(e); });
        QObject::connect(service.get(), &RealtimeService::groupSignals, service.get(),
                         [this](const GroupVoiceSignal &s) { signals_.append(s); });
    }

    // Changes of several types arrive in one list, so tests count by type; an unrelated change
    // then does not upset an expected number.
    QList<RealtimeMessageChange> changesOfType(const QString &type) const
    {
        QList<RealtimeMessageChange> out;
        for (const RealtimeMessageChange &c : changes)
            if (c.eventType() == type)
                out.append(c);
        return out;
    }
};
} // namespace

// QTest runs the private slots in the order they are declared, and they share one server and two
// signed-in users. State carries over: the relay test counts on the direct signal lists still
// being empty, and the refusal test on the first service it started. Moving a slot can therefore
// break another.
class RealtimeDevServerTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after the data directory and before the clients, so even without cleanupTestCase
    // the clients would be destroyed first and the directory last.
    std::unique_ptr<DevServer> m_server;
    quint16 m_port = 0;
    Client m_a;
    Client m_b;

    // Used for the first start and for the restart alike. Directory and port stay the same, so the
    // second server finds the users and messages of the first. A failure is logged and returned,
    // because QVERIFY has to be in the test slot to end it.
    bool startServer()
    {
        DevServer::Options options;
        options.dataDir = m_dir.path();
        options.port = m_port; // 0 the first time, the same port after a restart
        m_server = std::make_unique<DevServer>(options);
        QString error;
        if (!m_server->start(&error)) {
            qWarning("development server: %s", qPrintable(error));
            return false;
        }
        // Kept for the restart: the clients were given a base URL at sign-in and would not find a
        // server on another port.
        m_port = m_server->port();
        return true;
    }

    // The message goes through the sender's API, not through a hub invocation, so the sender's
    // service need not be started. The first test relies on this.
    ChatMessage sendDirect(Client &from, const Client &to, const QString &text)
    {
        return runTask(from.api->sendMessage(std::nullopt, text, std::nullopt, to.code));
    }

private slots:
    // Accounts and friendship are created directly on the server before the two users sign in. A
    // failed check here makes QTest skip the test slots.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(startServer());
        m_a.email = u"ayse@velkari.test"_s;
        m_a.name = u"Ayşe"_s;
        m_b.email = u"burak@velkari.test"_s;
        m_b.name = u"Burak"_s;
        const auto a = m_server->createUser(m_a.email, password, m_a.name);
        const auto b = m_server->createUser(m_b.email, password, m_b.name);
        QVERIFY(a.id > 0 && b.id > 0);
        QVERIFY(m_server->makeFriends(a.id, b.id));
        m_a.code = a.velkariCode;
        m_b.code = b.velkariCode;
        m_a.signIn(m_server->baseUrl());
        m_b.signIn(m_server->baseUrl());
    }

    void receivesANewMessageOfAnotherUser()
    {
        // The spy has to exist before start(), or the one expected change of state would be
        // missed.
        QSignalSpy changed(m_b.service.get(), &RealtimeService::connectedChanged);
        runTask(m_b.service->start());
        QVERIFY(m_b.service->connected());
        QCOMPARE(changed.size(), 1);

        const ChatMessage sent = sendDirect(m_a, m_b, u"Merhaba Burak"_s);
        // The event comes in through the event loop, which QTRY keeps running while it polls, for
        // at most ten seconds. A plain comparison would look too early.
        QTRY_COMPARE_WITH_TIMEOUT(m_b.changesOfType(u"message.created"_s).size(), 1, 10000);
        const RealtimeMessageChange change = m_b.changesOfType(u"message.created"_s).first();
        QCOMPARE(change.messageId(), std::optional<qint64>(sent.id()));
        QVERIFY(change.matchesDirect(m_a.code));
        QVERIFY(!change.notificationKey().isEmpty());
    }

    void relaysCallsAndRoomsBetweenTwoServices()
    {
        runTask(m_a.service->start());
        runTask(m_b.service->start());
        QVERIFY(m_a.service->connected() && m_b.service->connected());
        // The message from the previous test is still in the list. Without clearing it, the later
        // checks would start from old entries.
        m_a.changes.clear();
        m_b.changes.clear();

        // A direct call: offer, answer, a candidate, and the end.
        runTask(m_a.service->callUser(m_b.code, u"{\"type\":\"offer\"}"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_b.direct.size(), 1, 10000);
        QCOMPARE(m_b.direct.last(), DirectCallSignal(u"IncomingCall"_s, m_a.code, m_a.name, u"{\"type\":\"offer\"}"_s));
        // A call shows up on two streams, as a signal and as a change, so the second is waited for
        // separately.
        QTRY_COMPARE(m_b.changesOfType(u"call"_s).size(), 1);
        QCOMPARE(m_b.changes.last().notificationTitle(), std::optional<QString>(m_a.name));
        QCOMPARE(m_b.changes.last().notificationBody(), std::optional<QString>(u"Sesli arama geliyor."_s));

        runTask(m_b.service->answerCall(m_a.code, u"{\"type\":\"answer\"}"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_a.direct.size(), 1, 10000);
        // An answer carries no name, so the expected one is std::nullopt, whereas the offer
        // brought the caller's name.
        QCOMPARE(m_a.direct.last(),
                 DirectCallSignal(u"CallAnswered"_s, m_b.code, std::nullopt, u"{\"type\":\"answer\"}"_s));

        runTask(m_a.service->sendIceCandidate(m_b.code, u"{\"candidate\":\"c1\"}"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_b.direct.size(), 2, 10000);
        QCOMPARE(m_b.direct.last().type(), u"IceCandidate"_s);
        QCOMPARE(m_b.direct.last().payload(), std::optional<QString>(u"{\"candidate\":\"c1\"}"_s));

        runTask(m_b.service->endCall(m_a.code));
        QTRY_COMPARE_WITH_TIMEOUT(m_a.direct.size(), 2, 10000);
        QCOMPARE(m_a.direct.last(), DirectCallSignal(u"CallEnded"_s, m_b.code));
        QTRY_COMPARE(m_a.changesOfType(u"call"_s).size(), 2); // answered, ended
        QCOMPARE(m_b.changesOfType(u"call"_s).size(), 1); // the candidate raised none

        // A voice room: the invitation, joining, a signal, leaving.
        const ChatGroup group = runTask(m_a.api->createGroup(u"Ekip"_s));
        // The second user must belong to the group before the room is created, as the room
        // invitation goes to that user. Clearing the list afterwards makes that invitation its
        // first and only entry.
        runTask(m_a.api->inviteToGroup(group.id(), m_b.code));
        const ChatDashboard dashboard = runTask(m_b.api->chats());
        QCOMPARE(dashboard.invitations().size(), 1);
        runTask(m_b.api->acceptInvite(dashboard.invitations().first().id()));
        m_b.rooms.clear();
        runTask(m_a.api->createVoiceRoom(group.id(), u"Sohbet"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_b.rooms.size(), 1, 10000);
        const GroupVoiceRoomEvent invitation = m_b.rooms.first();
        QCOMPARE(invitation.type(), GroupVoiceRoomEventType::invitation);
        QCOMPARE(invitation.groupId(), std::optional<qint64>(group.id()));
        QCOMPARE(invitation.roomName(), std::optional<QString>(u"Sohbet"_s));
        QCOMPARE(invitation.inviterName(), std::optional<QString>(m_a.name));
        // The room id is taken from the event, so the steps below also prove that the delivered id
        // is usable.
        const qint64 roomId = invitation.roomId();
        QVERIFY(roomId > 0);
        // One change came from the incoming call and one from the invitation, which makes two.
        QTRY_COMPARE(m_b.changesOfType(u"call"_s).size(), 2);
        QCOMPARE(m_b.changes.last().changeId(),
                 std::optional<QString>(u"room-invite:%1:%2"_s.arg(roomId).arg(group.id())));
        QVERIFY(m_b.changes.last().matchesGroup(group.id()));

        m_a.rooms.clear();
        m_b.rooms.clear();
        runTask(m_a.service->joinGroupRoom(roomId));
        // Joining answers with two events in a fixed order: the confirmation, then those already
        // in the room. The list leaves out the one who joins, so it is empty for the first user.
        QTRY_COMPARE_WITH_TIMEOUT(m_a.rooms.size(), 2, 10000);
        QCOMPARE(m_a.rooms.at(0), GroupVoiceRoomEvent::joined(roomId, u"Sohbet"_s));
        QCOMPARE(m_a.rooms.at(1), GroupVoiceRoomEvent::participants(roomId, {}));

        runTask(m_b.service->joinGroupRoom(roomId));
        QTRY_COMPARE_WITH_TIMEOUT(m_b.rooms.size(), 2, 10000);
        // The second user is told about the first, who is already inside. The first user's list
        // grows from two to three with the matching participantJoined.
        QCOMPARE(m_b.rooms.at(1),
                 GroupVoiceRoomEvent::participants(roomId, {VoiceRoomParticipant(m_a.code, m_a.name)}));
        QTRY_COMPARE_WITH_TIMEOUT(m_a.rooms.size(), 3, 10000);
        QCOMPARE(m_a.rooms.at(2),
                 GroupVoiceRoomEvent::participantJoined(roomId, VoiceRoomParticipant(m_b.code, m_b.name)));

        runTask(m_a.service->sendGroupSignal(roomId, m_b.code, u"offer"_s, u"{\"sdp\":\"x\"}"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_b.signals_.size(), 1, 10000);
        QCOMPARE(m_b.signals_.first(), GroupVoiceSignal(roomId, m_a.code, m_a.name, u"offer"_s, u"{\"sdp\":\"x\"}"_s));

        runTask(m_b.service->leaveGroupRoom(roomId));
        QTRY_COMPARE_WITH_TIMEOUT(m_a.rooms.size(), 4, 10000);
        QCOMPARE(m_a.rooms.at(3), GroupVoiceRoomEvent::participantLeft(roomId, m_b.code));
    }

    // Covers two ways an invocation fails: the server refuses it, or there is no session to
    // connect with. Both must surface as an ApiException carrying a text that can be shown to the
    // user.
    void refusedInvocationsAndSignedOutInvocations()
    {
        LogCapture log;
        try {
            runTask(m_a.service->callUser(u"YOKKOD"_s, u"{}"_s));
            // Reached when nothing was thrown; QFAIL records the failure and leaves the slot.
            QFAIL("calling an unknown user succeeded");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Kullanıcı bulunamadı."_s);
            // The refusal came over the hub and not as an HTTP reply, so there is no status code.
            QVERIFY(!e.statusCode());
        }
        QCOMPARE(log.count(u"Realtime invoke CallUser failed: Kullanıcı bulunamadı."_s), 1);

        // A client that never signed in does not reach the hub at all.
        VelkariApi signedOut(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                             std::make_shared<FixedKeySource>(QByteArray(32, 'k')), m_server->baseUrl());
        RealtimeService idle(&signedOut);
        try {
            runTask(idle.joinGroupRoom(1));
            QFAIL("invoking while signed out succeeded");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);
        }
        // The capture spans the whole slot. The first service was connected already, so a single
        // such line would have to come from an attempt by the idle one.
        QCOMPARE(log.count(u"Starting the hub connection"_s), 0);
        QVERIFY(!idle.retryPending());
    }

    // stop() then start() leaves exactly one live connection: an event
    // arrives once, and the retry armed by the old close does nothing.
    void stopThenStart()
    {
        // Set before stop(), because the close is what arms the retry. Waiting 600 ms below then
        // gives a 300 ms retry ample time to fire.
        m_b.service->setRetryInterval(milliseconds(300));
        runTask(m_b.service->stop());
        QVERIFY(!m_b.service->connected());
        runTask(m_b.service->start());
        QVERIFY(m_b.service->connected());
        // Created after start(), whose own connection attempt would otherwise be counted.
        LogCapture log;
        QTest::qWait(600);
        QCOMPARE(log.count(u"Starting the hub connection"_s), 0);
        QVERIFY(m_b.service->connected());

        m_b.changes.clear();
        sendDirect(m_a, m_b, u"Bir kez"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_b.changesOfType(u"message.created"_s).size(), 1, 10000);
        // The first copy has arrived; this pause gives a second one, from a leftover connection,
        // time to show up.
        QTest::qWait(300);
        QCOMPARE(m_b.changesOfType(u"message.created"_s).size(), 1);
    }

    // The server goes away and comes back on the same port with the same
    // data: one attempt per interval meanwhile, then connected again; after
    // sign-out nothing more.
    void reconnectsAfterTheServerRestarts()
    {
        runTask(m_b.service->start());
        QVERIFY(m_b.service->connected());
        // The short interval is in place before the server goes, so the retries that follow
        // already use it.
        m_b.service->setRetryInterval(milliseconds(200));
        LogCapture log;
        m_server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!m_b.service->connected(), 10000);
        QVERIFY(m_b.service->retryPending());
        QTest::qWait(1000);
        // 1000 ms at one attempt per 200 ms gives about five. The limit of seven leaves room for
        // timing and still lies below the ten or so that two cycles would produce.
        const int failures = log.count(u"Realtime start failed: "_s);
        // About one every 200 ms; two retry cycles would double it.
        QVERIFY2(failures >= 1 && failures <= 7, qPrintable(QString::number(failures)));

        // Neither start() nor a new login follows: the pending retry has to reconnect with the
        // session the client already holds.
        QVERIFY(startServer());
        QTRY_VERIFY_WITH_TIMEOUT(m_b.service->connected(), 10000);
        m_b.changes.clear();
        sendDirect(m_a, m_b, u"Yeniden bağlandın mı?"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_b.changesOfType(u"message.created"_s).size(), 1, 10000);

        // Sign-out as the application does it: stop, then end the session.
        m_b.service->setRetryInterval(milliseconds(1000));
        runTask(m_b.service->stop());
        QVERIFY(m_b.service->retryPending()); // armed by the close while signed in
        runTask(m_b.api->logout());
        QVERIFY(!m_b.api->hasSession());
        // Drops the lines from the outage and the reconnect, so the zero counts below refer to the
        // time after sign-out.
        log.clear();
        QTest::qWait(1500);
        QCOMPARE(log.count(u"Starting the hub connection"_s), 0);
        QCOMPARE(log.count(u"Realtime start failed: "_s), 0);
        // The retry has come due by now and, finding no session, has neither connected nor armed
        // another.
        QVERIFY(!m_b.service->retryPending());
        QVERIFY(!m_b.service->connected());
    }

    void cleanupTestCase()
    {
        // The services go before the server, as in the application.
        for (Client *c : {&m_a, &m_b}) {
            // The service is null if sign-in did not get that far, and cleanup runs even then. It
            // is stopped and destroyed before the API it points to.
            if (c->service)
                runTask(c->service->stop());
            c->service.reset();
            c->api.reset();
        }
        m_server.reset();
    }
};

// Runs on a QCoreApplication: sockets and timers need its event loop, but no display is required.
QTEST_GUILESS_MAIN(RealtimeDevServerTest)
#include "test_realtime_devserver.moc"
