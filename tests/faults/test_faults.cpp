// Faults against a signed-in client, with the development server as a separate
// process that the test kills, restarts on the same port and data, and freezes:
// the hub comes back, nothing is delivered twice, no request hangs or fails for
// a token that expired, nobody is signed out. Durations are the point here, so
// these run apart from the default suite (scripts/faults); the figures go to
// the output as "figure:" lines.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <limits>

#include "../realtime/log_capture.h"
#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "controller/app_controller.h"
#include "controller/notification_service.h"
#include "devserver_process.h"
#include "realtime/realtime_service.h"
#include "signalr/hub_connection.h"
#include "task_runner.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {
const QString demoPassword = u"demo-parola-1234"_s;
const QString starting = u"Starting the hub connection to"_s;
const QString notified = u"Notification skipped on this desktop platform: "_s;

int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QString figures(QList<qint64> values)
{
    if (values.isEmpty())
        return u"none"_s;
    std::sort(values.begin(), values.end());
    return u"min %1 ms, median %2 ms, max %3 ms (n=%4)"_s.arg(values.first())
        .arg(values.at(values.size() / 2))
        .arg(values.last())
        .arg(values.size());
}

void figure(const QString &line)
{
    qInfo().noquote() << "figure:" << line;
}

// The outcome of a task started and left to run: settled, and how.
struct Outcome {
    bool done = false;
    QString failure; // empty: success
    bool transport = false;
    qint64 startedAt = -1;
    qint64 settledAt = -1;
};

template <typename T>
QCoro::Task<void> track(QCoro::Task<T> task, std::shared_ptr<Outcome> outcome, const QElapsedTimer *clock)
{
    try {
        co_await std::move(task);
    } catch (const TransportException &e) {
        outcome->failure = e.message();
        outcome->transport = true;
    } catch (const ApiException &e) {
        outcome->failure = e.message();
    } catch (const std::exception &e) {
        outcome->failure = QString::fromUtf8(e.what());
    }
    outcome->settledAt = clock->elapsed();
    outcome->done = true;
}

struct Tracker {
    QElapsedTimer clock;
    QList<std::shared_ptr<Outcome>> all;
    Tracker() { clock.start(); }
    template <typename T> std::shared_ptr<Outcome> add(QCoro::Task<T> task)
    {
        auto outcome = std::make_shared<Outcome>();
        outcome->startedAt = clock.elapsed();
        all.append(outcome);
        (void)track<T>(std::move(task), outcome, &clock);
        return outcome;
    }
    int settled() const
    {
        return int(std::count_if(all.begin(), all.end(), [](const auto &o) { return o->done; }));
    }
    int running() const { return int(all.size()) - settled(); }
    QStringList failures() const
    {
        QStringList out;
        for (const auto &o : all)
            if (o->done && !o->failure.isEmpty())
                out.append(o->failure);
        return out;
    }
};

QCoro::Task<void> sendAndRemember(VelkariApi *api, QString code, QString text, std::shared_ptr<QList<qint64>> ids)
{
    const ChatMessage message = co_await api->sendMessage(std::nullopt, text, std::nullopt, code);
    ids->append(message.id());
}

std::shared_ptr<SessionKeySource> testKeys()
{
    return std::make_shared<FixedKeySource>(QByteArray(32, 'k'));
}

std::unique_ptr<VelkariApi> signedInApi(const QUrl &base, const QString &email)
{
    auto api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                            testKeys(), base);
    const ApiResult<SecurityChallenge> challenge = runTask(api->securityCode(u"login"_s));
    runTask(api->login(email, demoPassword, challenge.data->code().value_or(QString())));
    return api;
}

// The application's client: API, notifications, hub and controller, signed in
// through the controller. Counts every message that reached its streams.
struct Client {
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<VelkariController> controller;
    QHash<qint64, int> deliveries; // message id -> times it came as message.created
    int signOuts = 0;
    int disconnects = 0;

    bool signIn(const QUrl &base, const QString &email)
    {
        api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                           testKeys(), base);
        notifications = std::make_unique<NotificationService>();
        realtime = std::make_unique<RealtimeService>(api.get());
        controller = std::make_unique<VelkariController>(api.get(), notifications.get(), realtime.get());
        QObject::connect(realtime.get(), &RealtimeService::changes, realtime.get(),
                         [this](const RealtimeMessageChange &c) {
                             if (c.eventType() == u"message.created"_s && c.messageId())
                                 ++deliveries[*c.messageId()];
                         });
        QObject::connect(realtime.get(), &RealtimeService::connectedChanged, realtime.get(), [this](bool up) {
            if (!up)
                ++disconnects;
        });
        runTask(controller->bootstrap());
        const QString code = runTask(api->securityCode(u"login"_s)).data->code().value_or(QString());
        runTask(controller->login(email, demoPassword, code));
        QObject::connect(controller.get(), &VelkariController::signedInChanged, controller.get(), [this] {
            if (!controller->signedIn())
                ++signOuts;
        });
        return QTest::qWaitFor([this] { return realtime->connected(); }, 15000);
    }

    // Hub connections of the service that are not closed.
    int liveConnections() const
    {
        int live = 0;
        for (auto *c : realtime->findChildren<signalr::HubConnection *>())
            live += c->state() != signalr::HubConnection::State::Disconnected ? 1 : 0;
        return live;
    }

    QList<qint64> deliveredTwice() const
    {
        QList<qint64> out;
        for (auto it = deliveries.begin(); it != deliveries.end(); ++it)
            if (it.value() > 1)
                out.append(it.key());
        return out;
    }
};

QStringList demoArguments(const QTemporaryDir &dir)
{
    QFile file(dir.filePath(u"demo-password"_s));
    file.open(QIODevice::WriteOnly);
    file.write(demoPassword.toUtf8());
    file.close();
    return {u"--seed-demo"_s, u"--demo-password-file"_s, file.fileName()};
}
} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    // Killed (SIGKILL) and restarted on the same port and data while the client
    // listens; every third time the server stays down for 3 s, and every fourth
    // time it is killed again while the client negotiates its way back.
    void serverKilledAndRestarted()
    {
        const int cycles = envNumber("VELKARI_FAULT_RESTARTS", 20);
        QTemporaryDir dir;
        QTemporaryDir data;
        DevServerProcess server(data.path(), demoArguments(dir));
        QVERIFY(server.start());
        Client ayse;
        QVERIFY(ayse.signIn(server.baseUrl(), u"ayse@velkari.test"_s));
        const std::unique_ptr<VelkariApi> mehmet = signedInApi(server.baseUrl(), u"mehmet@velkari.test"_s);
        const QString ayseCode = ayse.api->currentUser()->velkariCode();
        LogCapture log;

        QElapsedTimer clock;
        qint64 connectedAt = -1;
        QObject::connect(ayse.realtime.get(), &RealtimeService::connectedChanged, ayse.realtime.get(), [&](bool up) {
            if (up)
                connectedAt = clock.elapsed();
        });
        // The retry timer's firings: one timer, one cycle, so never two
        // within a retry interval.
        const QList<QTimer *> timers = ayse.realtime->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QList<qint64> retryFired;
        QElapsedTimer sinceStart;
        sinceStart.start();
        QObject::connect(timers.first(), &QTimer::timeout, timers.first(),
                         [&] { retryFired.append(sinceStart.elapsed()); });
        QList<qint64> fromKill, fromReady, restartTimes;
        QStringList problems;
        QList<qint64> sent;
        int sentWhileAway = 0;
        int caughtUp = 0;
        QVERIFY(QTest::qWaitFor([&] { return !ayse.controller->loading(); }, 10000));
        const qint64 unreadBefore = ayse.controller->dashboard().unreadTotal();
        for (int i = 0; i < cycles; ++i) {
            // A message while the hub is up reaches the listener once.
            const ChatMessage message
                = runTask(mehmet->sendMessage(std::nullopt, u"Mesaj %1"_s.arg(i), std::nullopt, ayseCode));
            sent.append(message.id());
            if (!QTest::qWaitFor([&] { return ayse.deliveries.contains(message.id()); }, 15000)) {
                for (auto *c : ayse.realtime->findChildren<signalr::HubConnection *>())
                    qWarning() << "hub connection" << c << c->state() << c->connectionId();
                qWarning() << "connected flag" << ayse.realtime->connected() << "server:" << server.output();
                QFAIL("a message sent while the hub was up did not arrive");
            }

            const int startsBefore = log.count(starting);
            clock.start();
            connectedAt = -1;
            server.kill();
            QTRY_VERIFY_WITH_TIMEOUT(!ayse.realtime->connected(), 10000);
            QVERIFY(ayse.realtime->retryPending());
            if (i % 3 == 2)
                QTest::qWait(3000); // the outage is the point here
            const qint64 restartBegan = clock.elapsed();
            QVERIFY(server.start());
            qint64 ready = clock.elapsed();
            restartTimes.append(ready - restartBegan);
            const bool killedAgain = i % 4 == 3;
            if (killedAgain) {
                // In turn: while negotiating, while opening the socket, in the
                // very turn the handshake completes.
                const QStringList phases{u"Negotiating with"_s, u"Opening the WebSocket"_s,
                                         u"The hub connection is established."_s};
                const QString phase = phases.at((i / 4) % phases.size());
                const int before = log.count(phase);
                QVERIFY(QTest::qWaitFor([&] { return log.count(phase) > before; }, 15000));
                server.kill();
                QVERIFY(server.start());
                ready = clock.elapsed();
            }
            // A message while the server is back but the listener's hub is
            // not: never delivered through the hub, so the dashboard has to
            // catch up once the hub is back.
            if (!ayse.realtime->connected()) {
                runTask(mehmet->sendMessage(std::nullopt, u"Yokken %1"_s.arg(i), std::nullopt, ayseCode));
                ++sentWhileAway;
            }
            // Back: connected by a start after the server listened again (a
            // start that completed just before the last kill does not count).
            QTRY_VERIFY_WITH_TIMEOUT(connectedAt >= ready && ayse.realtime->connected(), 30000);
            // Reported, not required: the client does not reload the dashboard
            // when the hub comes back, so what the hub missed shows only with
            // the next reload (the next message here).
            const qint64 unreadNow = unreadBefore + sent.size() + sentWhileAway;
            if (QTest::qWaitFor([&] { return ayse.controller->dashboard().unreadTotal() == unreadNow; }, 2000))
                ++caughtUp;
            fromKill.append(connectedAt);
            fromReady.append(connectedAt - ready);
            if (connectedAt - ready > 6000)
                problems.append(u"cycle %1: back %2 ms after the server"_s.arg(i).arg(connectedAt - ready));
            const int starts = log.count(starting) - startsBefore;
            if (starts != (killedAgain ? 2 : 1))
                problems.append(u"cycle %1: %2 starts for one outage"_s.arg(i).arg(starts));
            if (ayse.liveConnections() != 1)
                problems.append(u"cycle %1: %2 live hub connections"_s.arg(i).arg(ayse.liveConnections()));
            if (ayse.realtime->retryPending())
                problems.append(u"cycle %1: a retry is still armed while connected"_s.arg(i));
        }
        // A last message after the last restart, and time for any late copy.
        const ChatMessage last = runTask(mehmet->sendMessage(std::nullopt, u"Son"_s, std::nullopt, ayseCode));
        sent.append(last.id());
        QTRY_VERIFY_WITH_TIMEOUT(ayse.deliveries.contains(last.id()), 15000);
        QTest::qWait(1000);

        figure(u"restarts: %1; hub back after the kill: %2"_s.arg(cycles).arg(figures(fromKill)));
        figure(u"hub back after the server listened again: %1"_s.arg(figures(fromReady)));
        figure(u"server restart to listening: %1"_s.arg(figures(restartTimes)));
        QList<qint64> gaps;
        for (qsizetype k = 1; k < retryFired.size(); ++k)
            gaps.append(retryFired.at(k) - retryFired.at(k - 1));
        figure(u"retry timer fired %1 times; gaps between firings: %2"_s.arg(retryFired.size()).arg(figures(gaps)));
        for (qint64 gap : gaps)
            if (gap < 4500)
                problems.append(u"two retries %1 ms apart"_s.arg(gap));
        figure(u"messages sent while the listener's hub was away: %1; dashboard current within 2 s of the hub's "
               "return after %2 of %3 outages"_s.arg(sentWhileAway)
                   .arg(caughtUp)
                   .arg(cycles));
        QTRY_COMPARE_WITH_TIMEOUT(ayse.controller->dashboard().unreadTotal(),
                                  unreadBefore + sent.size() + sentWhileAway, 10000);
        figure(u"messages sent %1, delivered %2, twice %3, notifications %4, sign-outs %5"_s.arg(sent.size())
                   .arg(ayse.deliveries.size())
                   .arg(ayse.deliveredTwice().size())
                   .arg(log.count(notified))
                   .arg(ayse.signOuts));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
        for (qint64 id : sent)
            QCOMPARE(ayse.deliveries.value(id), 1);
        QCOMPARE(ayse.deliveries.size(), sent.size());
        QCOMPARE(log.count(notified), sent.size());
        QCOMPARE(ayse.signOuts, 0);
        QVERIFY(ayse.controller->signedIn());
    }

    // The hub closes while invocations wait for their completions: a server
    // frozen with six invocations sent, then killed; and six invocations
    // started in the very turn of the kill. Each settles, none succeeds
    // wrongly, and the next connection serves invocations again.
    void hubClosesUnderInvocations()
    {
        QTemporaryDir dir;
        QTemporaryDir data;
        DevServerProcess server(data.path(), demoArguments(dir));
        QVERIFY(server.start());
        Client ayse;
        QVERIFY(ayse.signIn(server.baseUrl(), u"ayse@velkari.test"_s));
        ayse.realtime->setRetryInterval(milliseconds(500));
        const std::unique_ptr<VelkariApi> mehmet = signedInApi(server.baseUrl(), u"mehmet@velkari.test"_s);
        const QString mehmetCode = mehmet->currentUser()->velkariCode();
        QList<qint64> settleTimes;
        int invocations = 0;
        int failed = 0;
        for (int round = 0; round < 6; ++round) {
            const bool frozen = round % 2 == 0;
            if (frozen)
                server.freeze();
            Tracker tracker;
            for (int k = 0; k < 6; ++k)
                tracker.add(ayse.realtime->endCall(mehmetCode));
            if (frozen)
                QTest::qWait(200); // the records are out, no completion can come
            const qint64 killedAt = tracker.clock.elapsed();
            server.kill();
            QTRY_VERIFY_WITH_TIMEOUT(tracker.running() == 0, 15000);
            qint64 latest = 0;
            for (const auto &o : tracker.all)
                latest = std::max(latest, o->settledAt - killedAt);
            settleTimes.append(latest);
            invocations += int(tracker.all.size());
            failed += int(tracker.failures().size());
            if (frozen)
                QCOMPARE(tracker.failures().size(), tracker.all.size());
            QVERIFY(server.start());
            QTRY_VERIFY_WITH_TIMEOUT(ayse.realtime->connected(), 15000);
            runTask(ayse.realtime->endCall(mehmetCode));
            QCOMPARE(ayse.liveConnections(), 1);
        }
        figure(u"invocations under a closing hub: %1, failed %2, all settled; last settled after the kill: %3"_s
                   .arg(invocations)
                   .arg(failed)
                   .arg(figures(settleTimes)));
        QCOMPARE(ayse.signOuts, 0);
        QVERIFY(ayse.controller->signedIn());
    }

    // The server freezes (SIGSTOP): connections are accepted by the kernel,
    // nothing answers. Invocations and requests fail within the time-outs
    // instead of hanging, the session stays, and the thaw brings the hub back.
    void serverThatNeverAnswers()
    {
        QTemporaryDir dir;
        QTemporaryDir data;
        DevServerProcess server(data.path(), demoArguments(dir));
        QVERIFY(server.start());
        Client ayse;
        QVERIFY(ayse.signIn(server.baseUrl(), u"ayse@velkari.test"_s));
        const std::unique_ptr<VelkariApi> mehmet = signedInApi(server.baseUrl(), u"mehmet@velkari.test"_s);
        const QString mehmetCode = mehmet->currentUser()->velkariCode();
        LogCapture log;

        server.freeze();
        Tracker tracker;
        QList<std::shared_ptr<Outcome>> hub;
        for (int k = 0; k < 3; ++k)
            hub.append(tracker.add(ayse.realtime->endCall(mehmetCode)));
        QList<std::shared_ptr<Outcome>> rest{tracker.add(ayse.api->me()), tracker.add(ayse.api->chats()),
                                             tracker.add(ayse.api->directThread(mehmetCode))};
        qint64 hubClosedAt = -1;
        QObject::connect(ayse.realtime.get(), &RealtimeService::connectedChanged, ayse.realtime.get(), [&](bool up) {
            if (!up && hubClosedAt < 0)
                hubClosedAt = tracker.clock.elapsed();
        });
        QTRY_VERIFY_WITH_TIMEOUT(tracker.running() == 0 && hubClosedAt >= 0, 90000);
        for (const auto &o : hub)
            QVERIFY2(!o->failure.isEmpty() && !o->transport, qPrintable(o->failure));
        for (const auto &o : rest)
            QVERIFY2(o->transport, qPrintable(o->failure));
        // Retries go on one at a time while the server stays silent.
        QTest::qWait(10000);
        QVERIFY(ayse.liveConnections() <= 1);
        const qint64 thawedAt = tracker.clock.elapsed();
        server.thaw();
        QTRY_VERIFY_WITH_TIMEOUT(ayse.realtime->connected(), 60000);
        const qint64 backAfterThaw = tracker.clock.elapsed() - thawedAt;
        runTask(ayse.realtime->endCall(mehmetCode));
        runTask(ayse.api->me());
        QList<qint64> hubFailed, restFailed;
        for (const auto &o : hub)
            hubFailed.append(o->settledAt);
        for (const auto &o : rest)
            restFailed.append(o->settledAt);
        figure(u"silent server: hub closed after %1 ms; invocations failed: %2; requests failed: %3; "
               "starts while silent %4; hub back %5 ms after the thaw"_s.arg(hubClosedAt)
                   .arg(figures(hubFailed))
                   .arg(figures(restFailed))
                   .arg(log.count(starting))
                   .arg(backAfterThaw));
        QCOMPARE(ayse.signOuts, 0);
        QVERIFY(ayse.controller->signedIn());
        QCOMPARE(ayse.liveConnections(), 1);
    }

    // 5 s tokens (every request refreshes first) while the server is killed and
    // restarted under a stream of requests: a refresh whose answer died with
    // the server leaves the client holding a rotated refresh token, which the
    // server's grace still takes. Requests fail while it is down, none that
    // starts after it is back, and nobody is signed out.
    void restartsUnderShortLivedTokens()
    {
        const int cycles = envNumber("VELKARI_FAULT_TOKEN_RESTARTS", 10);
        QTemporaryDir dir;
        QTemporaryDir data;
        DevServerProcess server(data.path(), demoArguments(dir) + QStringList{u"--access-ttl"_s, u"5"_s});
        QVERIFY(server.start());
        Client ayse;
        QVERIFY(ayse.signIn(server.baseUrl(), u"ayse@velkari.test"_s));
        ayse.realtime->setRetryInterval(milliseconds(1000));

        Tracker tracker;
        QTimer load;
        load.setInterval(50);
        QObject::connect(&load, &QTimer::timeout, &load, [&] {
            if (tracker.running() < 6) {
                tracker.add(ayse.api->me());
                tracker.add(ayse.api->chats());
            }
        });
        load.start();
        auto succeededSince = [&tracker](qint64 since) {
            return std::count_if(tracker.all.begin(), tracker.all.end(), [since](const auto &o) {
                return o->done && o->failure.isEmpty() && o->startedAt >= since;
            });
        };
        // Up from readyAt[i] until killedAt[i] (the last one until the end).
        QList<qint64> readyAt{0}, killedAt;
        for (int i = 0; i < cycles; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(succeededSince(readyAt.last()) >= 10 + i, 30000);
            killedAt.append(tracker.clock.elapsed());
            server.kill();
            QVERIFY(server.start());
            readyAt.append(tracker.clock.elapsed());
        }
        QTRY_VERIFY_WITH_TIMEOUT(succeededSince(readyAt.last()) >= 10, 30000);
        load.stop();
        QTRY_VERIFY_WITH_TIMEOUT(tracker.running() == 0, 60000);
        killedAt.append(std::numeric_limits<qint64>::max());
        QTRY_VERIFY_WITH_TIMEOUT(ayse.realtime->connected(), 15000);

        // A failure counts against the client when the request ran entirely
        // while the server was up.
        QStringList failedWhileUp;
        int failedAroundKill = 0;
        for (const auto &o : tracker.all) {
            if (o->failure.isEmpty())
                continue;
            bool whileUp = false;
            for (qsizetype k = 0; k < readyAt.size(); ++k)
                whileUp = whileUp || (o->startedAt >= readyAt.at(k) && o->settledAt < killedAt.at(k));
            if (whileUp)
                failedWhileUp.append(o->failure);
            else
                ++failedAroundKill;
        }
        figure(u"5 s tokens, %1 kills under requests: %2 requests, %3 failed around a kill, %4 failed with the "
               "server up, sign-outs %5"_s.arg(cycles)
                   .arg(tracker.all.size())
                   .arg(failedAroundKill)
                   .arg(failedWhileUp.size())
                   .arg(ayse.signOuts));
        QVERIFY2(failedWhileUp.isEmpty(), qPrintable(failedWhileUp.join(u" | "_s)));
        QCOMPARE(ayse.signOuts, 0);
        QVERIFY(ayse.controller->signedIn());
    }

    // Access tokens living 5 s, refresh tokens that end the session when one
    // is reused, and several requests in flight at once for
    // VELKARI_FAULT_TOKEN_SECONDS (default 60): no sign-out, no failed request,
    // every message delivered once.
    void shortLivedTokensUnderLoad()
    {
        const int seconds = envNumber("VELKARI_FAULT_TOKEN_SECONDS", 60);
        QTemporaryDir dir;
        QTemporaryDir data;
        DevServerProcess server(data.path(),
                                demoArguments(dir) + QStringList{u"--access-ttl"_s, u"5"_s, u"--strict-refresh"_s});
        QVERIFY(server.start());
        Client ayse;
        QVERIFY(ayse.signIn(server.baseUrl(), u"ayse@velkari.test"_s));
        const std::unique_ptr<VelkariApi> mehmet = signedInApi(server.baseUrl(), u"mehmet@velkari.test"_s);
        const QString ayseCode = ayse.api->currentUser()->velkariCode();
        const QString mehmetCode = mehmet->currentUser()->velkariCode();

        Tracker tracker;
        auto sentToAyse = std::make_shared<QList<qint64>>();
        int maxInFlight = 0;
        int tick = 0;
        QTimer load;
        load.setInterval(200);
        QObject::connect(&load, &QTimer::timeout, &load, [&] {
            ++tick;
            tracker.add(ayse.api->me());
            tracker.add(ayse.api->chats());
            tracker.add(ayse.api->directThread(mehmetCode));
            if (tick % 4 == 0)
                tracker.add(ayse.api->sendMessage(std::nullopt, u"Yük %1"_s.arg(tick), std::nullopt, mehmetCode));
            if (tick % 5 == 0) {
                // The other user's messages come to the listener through the hub.
                tracker.add(sendAndRemember(mehmet.get(), ayseCode, u"Sana %1"_s.arg(tick), sentToAyse));
            }
            if (tick % 25 == 0)
                tracker.add(ayse.realtime->endCall(mehmetCode));
            maxInFlight = std::max(maxInFlight, tracker.running());
        });
        load.start();
        QTest::qWait(seconds * 1000); // the duration is the point here
        load.stop();
        QTRY_VERIFY_WITH_TIMEOUT(tracker.running() == 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sentToAyse->begin(), sentToAyse->end(),
                                             [&](qint64 id) { return ayse.deliveries.contains(id); }),
                                 30000);

        const QStringList failures = tracker.failures();
        QStringList distinct = failures;
        distinct.removeDuplicates();
        figure(u"5 s tokens, strict refresh, %1 s: %2 requests/invocations, %3 failed, at most %4 in flight, "
               "%5 messages to the listener (twice: %6), hub drops %7, sign-outs %8"_s.arg(seconds)
                   .arg(tracker.all.size())
                   .arg(failures.size())
                   .arg(maxInFlight)
                   .arg(sentToAyse->size())
                   .arg(ayse.deliveredTwice().size())
                   .arg(ayse.disconnects)
                   .arg(ayse.signOuts));
        QVERIFY2(failures.isEmpty(), qPrintable(distinct.join(u" | "_s)));
        QCOMPARE(ayse.signOuts, 0);
        QVERIFY(ayse.controller->signedIn());
        QVERIFY(ayse.deliveredTwice().isEmpty());
        QVERIFY(ayse.realtime->connected());
    }
};

QTEST_GUILESS_MAIN(FaultsTest)
#include "test_faults.moc"
