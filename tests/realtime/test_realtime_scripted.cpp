// RealtimeService against a scripted REST server and a scripted hub, for what
// the development server never does on its own: a hub that refuses, stalls or
// sends garbage, a handshake that comes late, several records in one frame.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "../api/api_fixture.h"
#include "../signalr/scripted_hub.h"
#include "log_capture.h"
#include "realtime/realtime_service.h"
#include "signalr/hub_connection.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {
// Type 1 is an invocation in the SignalR JSON protocol. It has no invocationId, so the client owes
// no completion for it. The results can be joined with + to send several records as one frame.
QString invocation(const QString &target, const QJsonArray &arguments)
{
    return ScriptedHub::record(QJsonObject{{u"type"_s, 1}, {u"target"_s, target}, {u"arguments"_s, arguments}});
}

// Type 3 completes the client invocation that has the same id. With an error field the call has
// failed; without one it has succeeded and returned nothing.
QString completion(const QString &id, const std::optional<QString> &error = std::nullopt)
{
    QJsonObject record{{u"type"_s, 3}, {u"invocationId"_s, id}};
    if (error)
        record.insert(u"error"_s, *error);
    return ScriptedHub::record(record);
}

// QJsonDocument needs an array or object at its root, so the value is wrapped and the outer
// brackets are cut off again: ["VK2"] is written as [["VK2"]], and dropping the first and last
// character leaves ["VK2"].
QString compact(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Gives each test its own hub, REST server and service. The service is declared after the hub and
// the API, so it is destroyed before them and can still reach both while it shuts down. The
// callbacks capture this, so a Fixture must stay at one address.
struct Fixture {
    ScriptedHub hub;
    ApiFixture api;
    std::unique_ptr<RealtimeService> service;
    // The platform parameter sits between two others with a wrong value, so a test can see that it
    // is replaced where it stands and not appended.
    QString hubPath = u"/hub?a=1&clientPlatform=android&b=2"_s;

    Fixture()
    {
        // The hub address is built when the configuration is requested, so hubPath can still be
        // changed before start(). Any other REST path gets a 404.
        api.server.script = [this](const Recorded &r) {
            if (r.path.endsWith(u"realtime/config"_s))
                return Scripted::ok(QJsonDocument(QJsonObject{{u"hubUrl"_s, hub.url(hubPath).toString()}}).toJson());
            return Scripted::json(404, "{\"success\":false,\"message\":\"yok\"}");
        };
        // Completions for every invocation; CallUser is refused like the hub does for a user who is away.
        hub.onRecord = [this](const QJsonObject &record) {
            // An invocationId is the client's request for a completion. Pings and other records
            // without one are left unanswered.
            if (record.value("type"_L1).toInt() != 1 || !record.contains("invocationId"_L1))
                return;
            const QString id = record.value("invocationId"_L1).toString();
            if (record.value("target"_L1).toString() == u"CallUser"_s)
                hub.sendText(completion(id, u"Aranan kullanıcı şu anda çevrimiçi değil."_s));
            else
                hub.sendText(completion(id));
        };
        service = std::make_unique<RealtimeService>(api.api.get());
    }

    void signIn() { api.restoreSession(u"acc"_s, u"ref"_s); }

    // Returns the newest connection, since a replaced one can remain a child until its deletion
    // has run. The result is null before the first start has created one.
    signalr::HubConnection *connection() const
    {
        const auto all = service->findChildren<signalr::HubConnection *>();
        return all.isEmpty() ? nullptr : all.last();
    }

    // Every record put on a stream, as "stream:what", in delivery order.
    void record()
    {
        // Each call to record() adds an independent listener with its own list. The list is shared
        // with the lambdas, so they can still append to it while the service is being destroyed,
        // after m_seen has gone.
        auto seen = std::make_shared<QStringList>();
        QObject::connect(service.get(), &RealtimeService::changes, service.get(),
                         [seen](const RealtimeMessageChange &c) { seen->append(u"changes:"_s + c.eventType()); });
        QObject::connect(service.get(), &RealtimeService::directSignals, service.get(),
                         [seen](const DirectCallSignal &s) { seen->append(u"directSignals:"_s + s.type()); });
        QObject::connect(service.get(), &RealtimeService::groupRoomEvents, service.get(),
                         [seen](const GroupVoiceRoomEvent &e) { seen->append(u"groupRoomEvents:"_s + e.typeName()); });
        QObject::connect(service.get(), &RealtimeService::groupSignals, service.get(),
                         [seen](const GroupVoiceSignal &s) { seen->append(u"groupSignals:"_s + s.kind()); });
        m_seen.append(seen);
    }
    // Listeners are numbered in the order of the record() calls, from 0. That many calls must have
    // been made before, because an unknown number yields a null pointer here.
    QStringList seen(int listener = 0) const { return *m_seen.value(listener); }

private:
    QList<std::shared_ptr<QStringList>> m_seen;
};
} // namespace

class RealtimeScriptedTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    // Qt Test calls init() and cleanup() around each test, so no connection, pending retry or
    // recorded request carries over to the next one.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // Without a session start() returns quietly and arms no retry, while an invocation throws. The
    // exception has no status code because no HTTP answer was involved, and the refusal is not
    // logged as a failed invocation.
    void signedOutStaysIdle()
    {
        LogCapture log;
        runTask(f->service->start());
        QVERIFY(!f->service->connected());
        QVERIFY(!f->service->retryPending());
        try {
            runTask(f->service->callUser(u"VK2"_s, u"{}"_s));
            QFAIL("invoking while signed out succeeded");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);
            QVERIFY(!e.statusCode());
        }
        QVERIFY(f->api.server.requests.isEmpty());
        QVERIFY(f->hub.negotiations.isEmpty());
        QCOMPARE(log.count(u"Realtime invoke"_s), 0);
    }

    void twoStartsBuildOneConnectionWithThePlatform()
    {
        f->signIn();
        QSignalSpy changed(f->service.get(), &RealtimeService::connectedChanged);
        // A QCoro task runs up to its first suspension as soon as it is called, so the first start
        // is already under way when the second begins. The second is awaited first, and both must
        // share one configuration request, one negotiation and one upgrade.
        QCoro::Task<void> first = f->service->start();
        QCoro::Task<void> second = f->service->start();
        runTask(std::move(second));
        runTask(std::move(first));
        QVERIFY(f->service->connected());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QCOMPARE(f->api.server.to(u"realtime/config"_s).size(), 1);
        QCOMPARE(f->hub.negotiations.size(), 1);
        QCOMPARE(f->hub.upgrades.size(), 1);
        // The other parameters keep their place around the replaced one.
        QVERIFY2(f->hub.negotiations.first().url.query().startsWith(u"a=1&clientPlatform=windows&b=2"_s),
                 qPrintable(f->hub.negotiations.first().url.query()));
        QCOMPARE(f->hub.negotiations.first().header("authorization"), QByteArray("Bearer acc"));

        runTask(f->service->start()); // connected: nothing to do
        QCOMPARE(f->hub.negotiations.size(), 1);
        QVERIFY(!f->service->retryPending());
    }

    // Several records in one frame reach the streams after the frame was
    // handled, in arrival order, the same for every listener.
    void streamsDeliverLaterInArrivalOrder()
    {
        f->signIn();
        f->record();
        f->record();
        runTask(f->service->start());
        QVERIFY(f->service->connected());
        // The value -1 means that the handler has not run, so the later comparison with 0 also
        // proves that it did. GroupSignal is the second record of the frame: IncomingCall has been
        // dispatched by then, yet nothing may have reached the streams.
        int seenDuringDispatch = -1;
        f->connection()->on(u"GroupSignal"_s,
                            [&](const signalr::HubArguments &) { seenDuringDispatch = int(f->seen(0).size()); });

        f->hub.sendText(invocation(u"IncomingCall"_s, {u"VK1"_s, u"Ayşe"_s, u"{}"_s})
                        + invocation(u"GroupSignal"_s, {5, u"VK1"_s, u"Ayşe"_s, u"offer"_s, u"{}"_s})
                        + invocation(u"GroupRoomInvitation"_s, {5, 3, u"Proje"_s, u"Oda"_s, u"Ali"_s})
                        + invocation(u"IceCandidate"_s, {u"VK1"_s, u"{}"_s})
                        + invocation(u"RefreshRequested"_s, {QJsonObject{{u"changeId"_s, u"r1"_s}}}));
        // Five records give seven entries: IncomingCall and GroupRoomInvitation each yield their
        // own record followed by a call change, and the other three yield one each.
        const QStringList expected{u"directSignals:IncomingCall"_s,
                                   u"changes:call"_s,
                                   u"groupSignals:offer"_s,
                                   u"groupRoomEvents:invitation"_s,
                                   u"changes:call"_s,
                                   u"directSignals:IceCandidate"_s,
                                   u"changes:refresh"_s};
        QTRY_COMPARE_WITH_TIMEOUT(f->seen(0).size(), expected.size(), 5000);
        QCOMPARE(seenDuringDispatch, 0);
        QCOMPARE(f->seen(0), expected);
        QCOMPARE(f->seen(1), expected);
    }

    // Event names from the server match without regard to case, as in the
    // SignalR clients; any other difference is another event.
    void eventNamesMatchWithoutRegardToCase()
    {
        f->signIn();
        f->record();
        runTask(f->service->start());
        QVERIFY(f->service->connected());
        // RefreshRequested closes the frame as a marker. Delivery keeps the arrival order, so once
        // it shows up the two unknown names before it have been handled and have yielded nothing.
        // The two known ones appear under the spelling IncomingCall, however they were sent.
        f->hub.sendText(invocation(u"incomingcall"_s, {u"VK1"_s, u"Ayşe"_s, u"{}"_s})
                        + invocation(u"INCOMINGCALL"_s, {u"VK1"_s, u"Ayşe"_s, u"{}"_s})
                        + invocation(u"IncomingCalls"_s, {u"VK1"_s, u"Ayşe"_s, u"{}"_s})
                        + invocation(u"Incoming_Call"_s, {u"VK1"_s, u"Ayşe"_s, u"{}"_s})
                        + invocation(u"RefreshRequested"_s, {QJsonObject{{u"changeId"_s, u"end"_s}}}));
        const QStringList expected{u"directSignals:IncomingCall"_s, u"changes:call"_s, u"directSignals:IncomingCall"_s,
                                   u"changes:call"_s, u"changes:refresh"_s};
        QTRY_COMPARE_WITH_TIMEOUT(f->seen(0).size(), expected.size(), 5000);
        QCOMPARE(f->seen(0), expected);
    }

    // Each call is awaited before the next, so the hub's record list has the order of the calls.
    void invocationsSendTheirArgumentsInOrder()
    {
        f->signIn();
        runTask(f->service->start());
        runTask(f->service->answerCall(u"VK2"_s, u"{a}"_s));
        runTask(f->service->rejectCall(u"VK2"_s));
        runTask(f->service->endCall(u"VK2"_s));
        runTask(f->service->sendIceCandidate(u"VK2"_s, u"{c}"_s));
        runTask(f->service->joinGroupRoom(5));
        runTask(f->service->leaveGroupRoom(5));
        runTask(f->service->sendGroupSignal(5, u"VK2"_s, u"offer"_s, u"{o}"_s));
        QStringList sent;
        // Taking type 1 alone leaves out pings and other protocol records. Name and arguments are
        // joined, so JoinGroupRoom[5] also shows that the room id travels as a number and not as
        // text.
        for (const QJsonObject &r : std::as_const(f->hub.records))
            if (r.value("type"_L1).toInt() == 1)
                sent.append(r.value("target"_L1).toString() + compact(r.value("arguments"_L1)));
        QCOMPARE(sent,
                 (QStringList{u"AnswerCall[\"VK2\",\"{a}\"]"_s, u"RejectCall[\"VK2\"]"_s, u"EndCall[\"VK2\"]"_s,
                              u"SendIceCandidate[\"VK2\",\"{c}\"]"_s, u"JoinGroupRoom[5]"_s, u"LeaveGroupRoom[5]"_s,
                              u"SendGroupSignal[5,\"VK2\",\"offer\",\"{o}\"]"_s}));
        // Each waited for its completion: every one has an id.
        for (const QJsonObject &r : std::as_const(f->hub.records))
            if (r.value("type"_L1).toInt() == 1)
                QVERIFY(!r.value("invocationId"_L1).toString().isEmpty());
    }

    void refusedInvocationCarriesTheServersText()
    {
        f->signIn();
        runTask(f->service->start());
        // Capturing begins after the start, so the log holds what the refused call wrote and
        // nothing from connecting.
        LogCapture log;
        try {
            runTask(f->service->callUser(u"VK2"_s, u"{o}"_s));
            QFAIL("a refused invocation succeeded");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Aranan kullanıcı şu anda çevrimiçi değil."_s);
            QVERIFY(!e.statusCode());
        }
        QCOMPARE(log.lines(u"Realtime invoke"_s),
                 QStringList{u"Realtime invoke CallUser failed: Aranan kullanıcı şu anda çevrimiçi değil."_s});
        // A refusal concerns a single invocation and must leave the connection open.
        QVERIFY(f->service->connected());
    }

    void invocationWaitsForARunningStart()
    {
        f->signIn();
        f->hub.handshakeAnswer.reset(); // the handshake answer comes late
        QCoro::Task<void> starting = f->service->start();
        // An empty object followed by the record separator 0x1e is the handshake answer that
        // accepts the client. It is sent by hand after 400 ms, because the hub's own answer was
        // switched off above.
        QTimer::singleShot(400, &f->hub, [this] { f->hub.sendText(u"{}\x1e"_s); });
        QElapsedTimer clock;
        clock.start();
        runTask(f->service->joinGroupRoom(5));
        // The join cannot go out before the handshake answer at about 400 ms, and it has to follow
        // soon after. The single negotiation checked below shows that it waited for the running
        // start and did not begin another.
        QVERIFY(clock.elapsed() < 2500);
        runTask(std::move(starting));
        QVERIFY(f->service->connected());
        QCOMPARE(f->hub.negotiations.size(), 1);
    }

    void invocationGivesUpWhenNoConnectionComes()
    {
        f->signIn();
        f->hub.negotiate = [](const HttpRequest &) { return HttpAnswer{200, {}, true, {}}; }; // never answers
        QCoro::Task<void> starting = f->service->start();
        try {
            runTask(f->service->leaveGroupRoom(5));
            QFAIL("invoking without a connection succeeded");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Gerçek zamanlı bağlantı hazır değil."_s);
        }
        // The negotiation stays open for good, so the start has to be ended by stop() before it is
        // awaited. In the other order the test would hang on it.
        runTask(f->service->stop());
        runTask(std::move(starting));
        QVERIFY(!f->service->connected());
    }

    // One attempt per interval, each logged once, and none once signed out.
    void refusingHubRetriesOneAtATime()
    {
        f->signIn();
        f->hub.negotiate = [](const HttpRequest &) { return HttpAnswer{500, "down", false, {}}; };
        // The interval is set before the first start so that the first retry already uses it.
        f->service->setRetryInterval(milliseconds(200));
        LogCapture log;
        // A failed attempt does not make start() throw. It shows in the log and in the pending
        // retry.
        runTask(f->service->start());
        QVERIFY(f->service->retryPending());
        QCOMPARE(log.lines(u"Realtime start failed: "_s),
                 QStringList{u"Realtime start failed: The negotiation was refused with HTTP status 500."_s});
        // Extra start() calls while a retry is pending must not add a second cycle.
        runTask(f->service->start());
        runTask(f->service->start());
        QTest::qWait(1500);
        // 1500 ms hold about seven retries of 200 ms, so one cycle stays within 3 + 8 = 11
        // attempts, while two cycles would reach about 3 + 14 = 17. The lower bound of 4 proves
        // that at least one retry ran by itself.
        const qsizetype attempts = f->hub.negotiations.size();
        // Three starts by hand, then about one every 200 ms: two cycles would double it.
        QVERIFY2(attempts >= 4 && attempts <= 3 + 8, qPrintable(QString::number(attempts)));
        QVERIFY(!f->service->connected());

        // Every attempt logs its failure once. Sign out between two attempts:
        // the pending retry then finds no session.
        QTRY_VERIFY_WITH_TIMEOUT(
            f->service->retryPending() && log.count(u"Realtime start failed: "_s) == f->hub.negotiations.size(), 5000);
        f->api.api->clearSession();
        const qsizetype atSignOut = f->hub.negotiations.size();
        // 700 ms span three intervals, enough for the armed retry to fire, find no session and not
        // arm itself again.
        QTest::qWait(700);
        QCOMPARE(f->hub.negotiations.size(), atSignOut);
        QVERIFY(!f->service->retryPending());
    }

    // A malformed record closes the connection; what came before it in the
    // same frame is delivered whole, and the retry brings a new connection.
    void badFrameClosesAndTheRetryReconnects()
    {
        f->signIn();
        f->record();
        f->service->setRetryInterval(milliseconds(200));
        runTask(f->service->start());
        // The spy is created after the start, so its first entry is the loss of the connection and
        // not the first connect.
        QSignalSpy changed(f->service.get(), &RealtimeService::connectedChanged);
        // The second record breaks off inside its JSON but still ends with the separator, so the
        // client takes it for complete and fails to parse it. Without the separator it would
        // merely wait for the rest.
        f->hub.sendText(invocation(u"CallEnded"_s, {u"VK1"_s}) + u"{\"type\":1,\"target\":\"CallEnded\",\"argu"_s
                        + QChar(0x1e));
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 1, 5000);
        QCOMPARE(changed.first().first().toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(f->service->connected(), 5000);
        // One negotiation belongs to the start and one to the retry. A third would mean that the
        // retry went on after it had connected.
        QCOMPARE(f->hub.negotiations.size(), 2);
        QCOMPARE(f->seen(), (QStringList{u"directSignals:CallEnded"_s, u"changes:call"_s}));
        // The replaced connection is gone.
        QTRY_COMPARE(f->service->findChildren<signalr::HubConnection *>().size(), 1);
    }

    void stopThenStartEndsConnected()
    {
        f->signIn();
        f->service->setRetryInterval(milliseconds(300));
        runTask(f->service->start());
        runTask(f->service->stop());
        QVERIFY(!f->service->connected());
        QTRY_COMPARE(f->hub.clientCloses, 1);
        // The old connection's close armed a retry: the session still exists.
        QVERIFY(f->service->retryPending());
        // This start comes while the retry of the closed connection is still armed, so it has to
        // take over from it.
        runTask(f->service->start());
        QVERIFY(f->service->connected());
        // 600 ms are two intervals of 300 ms. A retry left over from the old connection would fire
        // in that time and show as a third negotiation.
        QTest::qWait(600);
        QVERIFY(!f->service->retryPending());
        QVERIFY(f->service->connected());
        QCOMPARE(f->hub.negotiations.size(), 2);
        QTRY_COMPARE(f->service->findChildren<signalr::HubConnection *>().size(), 1);
    }
};

QTEST_GUILESS_MAIN(RealtimeScriptedTest)
#include "test_realtime_scripted.moc"
