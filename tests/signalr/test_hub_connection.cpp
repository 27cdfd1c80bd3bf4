// HubConnection against a scripted hub: negotiation, the handshake, framing,
// invocations, keep-alive and time-outs.
#include "hub_connection_fixture.h"

using namespace velkari::test::hub;
using velkari::test::HttpAnswer;
using velkari::test::HttpRequest;

// Drives a HubConnection through its normal life and checks both ends: what the connection reports
// through state, signals and task results, and what the ScriptedHub recorded of its requests and
// records. A test sets the hub's script first, then builds the connection and runs its coroutines
// with runTask, because the hub acts on its script as soon as the client arrives. The hub is
// declared before the connection in each test, so it outlives it. Slots ending in _data supply the
// rows for the slot of the same name. The captured log is state shared by all tests, reset and
// checked around every row.
class HubConnectionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so the captured lines
    // belong to one row.
    void init() { startLogCapture(); }
    // Runs after the test's local objects are gone, so lines logged while a connection is being
    // destroyed are checked too.
    void cleanup() { checkLogHoldsNoToken(); }

    // Follows one start from end to end: the POST to /hub/negotiate takes user-token-1, the
    // upgrade of /hub takes user-token-2, then the handshake makes the connection Connected.
    void startNegotiatesThenConnects()
    {
        ScriptedHub hub;
        Tokens tokens;
        HubConnection connection(hub.url("/hub?clientPlatform=windows"), tokens.provider(), fastOptions());
        // The spy must exist before start(), or the change to Connecting would be missed and the
        // count of 2 would not hold.
        QSignalSpy states(&connection, &HubConnection::stateChanged);

        runTask(connection.start());

        QCOMPARE(connection.state(), HubConnection::State::Connected);
        QCOMPARE(states.size(), 2);
        QCOMPARE(states[0][0].value<HubConnection::State>(), HubConnection::State::Connecting);
        QCOMPARE(states[1][0].value<HubConnection::State>(), HubConnection::State::Connected);

        QCOMPARE(hub.negotiations.size(), 1);
        const HttpRequest &negotiation = hub.negotiations[0];
        QCOMPARE(negotiation.method, QByteArray("POST"));
        // The negotiate segment goes on the path, in front of the query, and the hub URL's own
        // clientPlatform parameter survives on both requests.
        QCOMPARE(negotiation.url.path(), QStringLiteral("/hub/negotiate"));
        QCOMPARE(negotiation.query("negotiateVersion"), QStringLiteral("1"));
        QCOMPARE(negotiation.query("clientPlatform"), QStringLiteral("windows"));
        QCOMPARE(negotiation.header("authorization"), QByteArray("Bearer user-token-1"));

        // A fresh token for the connection, in the header and in the query.
        QCOMPARE(hub.upgrades.size(), 1);
        const HttpRequest &upgrade = hub.upgrades[0];
        QCOMPARE(upgrade.url.path(), QStringLiteral("/hub"));
        QCOMPARE(upgrade.query("clientPlatform"), QStringLiteral("windows"));
        // The upgrade identifies itself by the connectionToken ("token-0"), while connectionId()
        // reports the separate connectionId ("id-0"). The default script gives them different
        // values so that a mix-up shows.
        QCOMPARE(upgrade.query("id"), QStringLiteral("token-0"));
        QCOMPARE(upgrade.query("access_token"), QStringLiteral("user-token-2"));
        QCOMPARE(upgrade.header("authorization"), QByteArray("Bearer user-token-2"));
        QCOMPARE(*tokens.calls, 2);

        // Compared as parsed objects, so the order of the keys in the request does not matter.
        QCOMPARE(QJsonDocument::fromJson(hub.handshakeRequest.toUtf8()).object(),
                 (QJsonObject{{"protocol", "json"}, {"version", 1}}));
        QCOMPARE(connection.connectionId(), QStringLiteral("id-0"));
        // An empty capture would pass the token check in cleanup() without proving anything, so at
        // least one library line must have been caught.
        QVERIFY(!capturedLog.isEmpty());
    }

    // A version 0 answer has no connectionToken, so the connectionId has to serve both as the id
    // parameter of the upgrade and as the reported id.
    void negotiateVersionZeroUsesConnectionId()
    {
        ScriptedHub hub;
        hub.negotiate = [](const HttpRequest &) {
            return HttpAnswer{200, "{\"connectionId\":\"plain-id\",\"negotiateVersion\":0}", false, {}};
        };
        // The temporary Tokens may die at once: the provider holds its own shared pointer to the
        // counter.
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        runTask(connection.start());
        // value(0) yields an empty request when no upgrade came, so the comparison fails instead
        // of indexing an empty list.
        QCOMPARE(hub.upgrades.value(0).query("id"), QStringLiteral("plain-id"));
        QCOMPARE(connection.connectionId(), QStringLiteral("plain-id"));
    }

    // Each start asks for two tokens, one for the negotiation and one for the upgrade: 1 and 2 the
    // first time, 3 and 4 after the stop. A token kept from the first start would show up in the
    // second pair.
    void tokenProviderCalledOnEveryStart()
    {
        ScriptedHub hub;
        Tokens tokens;
        HubConnection connection(hub.url(), tokens.provider(), fastOptions());
        runTask(connection.start());
        runTask(connection.stop());
        runTask(connection.start());

        QCOMPARE(*tokens.calls, 4);
        QCOMPARE(hub.negotiations.size(), 2);
        QCOMPARE(hub.negotiations[1].header("authorization"), QByteArray("Bearer user-token-3"));
        QCOMPARE(hub.upgrades.size(), 2);
        QCOMPARE(hub.upgrades[1].query("access_token"), QStringLiteral("user-token-4"));
        // The second negotiation hands out "token-1", so the connection token of the first run
        // must not be reused.
        QCOMPARE(hub.upgrades[1].query("id"), QStringLiteral("token-1"));
    }

    // Each row gives the text that answers the handshake, the WebSocket messages sent right after
    // it, and the argument lists the Notify handler must see, in order. The rows vary where
    // message borders fall relative to the record separator.
    void framing_data()
    {
        QTest::addColumn<QString>("handshake");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("expected");

        const QString hello = invocation("Notify", QJsonArray{"hello", 1});
        const QString ok = QStringLiteral("{}") + RS;
        QTest::newRow("several records in one message")
            << ok << QStringList{notify(1) + notify(2) + notify(3)} << QStringList{"[1]", "[2]", "[3]"};
        // The pieces are characters 0 to 4, 5 to 16 and 17 to the end, so together they are
        // exactly one record.
        QTest::newRow("one record split over three messages")
            << ok << QStringList{hello.left(5), hello.mid(5, 12), hello.mid(17)} << QStringList{"[\"hello\",1]"};
        // The first message ends 9 characters into record 2; the client must deliver record 1 at
        // once and keep the rest until the second message completes it.
        QTest::newRow("split and joined")
            << ok << QStringList{notify(1) + notify(2).left(9), notify(2).mid(9) + notify(3)}
            << QStringList{"[1]", "[2]", "[3]"};
        // chopped(1) takes off the separator, so the record is whole but unfinished until the
        // separator arrives alone.
        QTest::newRow("separator in a message of its own")
            << ok << QStringList{notify(4).chopped(1), QString(RS)} << QStringList{"[4]"};
        // Whatever follows the handshake answer in the same message must reach the handlers and
        // not be dropped with it.
        QTest::newRow("records in the handshake message")
            << ok + notify(1) + notify(2) << QStringList{} << QStringList{"[1]", "[2]"};
        // The handshake answer itself is cut in two, and its second half brings a record along, so
        // the client has to buffer before the handshake is done as well.
        QTest::newRow("handshake answer split")
            << QStringLiteral("{") << QStringList{QStringLiteral("}") + RS + notify(5)} << QStringList{"[5]"};
        QTest::newRow("method names without regard to case")
            << ok << QStringList{invocation("NOTIFY", QJsonArray{6})} << QStringList{"[6]"};
        // A ping (type 6) and a call to a target without a handler must neither reach Notify nor
        // end the connection.
        QTest::newRow("pings and unknown methods between")
            << ok
            << QStringList{ScriptedHub::record({{"type", 6}}) + notify(1),
                           invocation("Nobody", QJsonArray{}) + notify(2)}
            << QStringList{"[1]", "[2]"};
    }

    void framing()
    {
        QFETCH(QString, handshake);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, expected);

        ScriptedHub hub;
        hub.handshakeAnswer = handshake;
        hub.afterHandshake = messages;
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        QStringList seen;
        // Registered before start(), because some rows deliver records together with the handshake
        // answer.
        connection.on("Notify", [&seen](const HubArguments &arguments) { seen.append(compact(arguments)); });

        runTask(connection.start());
        // Waits for at least the expected number; the 50 ms after it give surplus calls time to
        // arrive, so the exact comparison also catches a record delivered twice.
        QVERIFY(QTest::qWaitFor([&] { return seen.size() >= expected.size(); }, 3000));
        QTest::qWait(50);
        QCOMPARE(seen, expected);
        QCOMPARE(connection.state(), HubConnection::State::Connected);
    }

    // A row holds either a result or an error, the other being empty. A missing result gives
    // "undefined" and an explicit null gives "null", so the two cases stay apart.
    void invocationCompletes_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");

        QTest::newRow("number") << QJsonObject{{"result", 42}} << "42"
                                << "";
        QTest::newRow("object") << QJsonObject{{"result", QJsonObject{{"a", QJsonArray{1}}}}} << "{\"a\":[1]}"
                                << "";
        QTest::newRow("null") << QJsonObject{{"result", QJsonValue::Null}} << "null"
                              << "";
        QTest::newRow("void method") << QJsonObject{} << "undefined"
                                     << "";
        QTest::newRow("error") << QJsonObject{{"error", "Nope"}} << ""
                               << "Nope";
        // With both fields present the invocation must fail with the error, and the result 1 is
        // not returned.
        QTest::newRow("error wins over result") << QJsonObject{{"result", 1}, {"error", "Both"}} << ""
                                                << "Both";
    }

    void invocationCompletes()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, result);
        QFETCH(QString, error);

        ScriptedHub hub;
        // The hook turns the row's answer into a completion (type 3) and copies the invocationId
        // from the request, which is what ties the answer to the waiting call.
        hub.onRecord = [&](const QJsonObject &record) {
            QJsonObject completion = answer;
            completion.insert("type", 3);
            completion.insert("invocationId", record.value("invocationId"));
            hub.sendText(ScriptedHub::record(completion));
        };
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        runTask(connection.start());

        QString seenResult;
        QString seenError;
        try {
            seenResult = compact(runTask(connection.invoke("Echo", QJsonArray{"x", 2})));
        } catch (const HubError &failure) {
            // seenResult stays empty on this path, which is what the error rows expect in their
            // result column.
            seenError = failure.message();
        }
        QCOMPARE(seenResult, result);
        QCOMPARE(seenError, error);

        // The invocation must be the one record sent; a ping in between would make the count 2.
        QCOMPARE(hub.records.size(), 1);
        const QJsonObject sent = hub.records[0];
        QCOMPARE(sent.value("type").toInt(), 1);
        QCOMPARE(sent.value("target").toString(), QStringLiteral("Echo"));
        QCOMPARE(sent.value("arguments").toArray(), (QJsonArray{"x", 2}));
        QVERIFY(sent.value("invocationId").isString());
        // An error completion fails its own invocation and leaves the connection up.
        QCOMPARE(connection.state(), HubConnection::State::Connected);
    }

    // Answers are matched by invocationId, not by order: the calls go out as a, b, c, the answers
    // come back as c, b, a, and the test awaits c, a, b.
    void completionsFindTheirInvocations()
    {
        ScriptedHub hub;
        QList<QJsonObject> waiting;
        hub.onRecord = [&](const QJsonObject &record) {
            waiting.append(record);
            // The hub holds its answers until all three records are in. The calls must therefore
            // already be on their way when the first of the tasks is awaited, or the test would
            // time out.
            if (waiting.size() < 3)
                return;
            // A completion nobody asked for is ignored, then the answers arrive in reverse.
            hub.sendText(ScriptedHub::record({{"type", 3}, {"invocationId", "999"}, {"result", 0}}));
            for (auto it = waiting.crbegin(); it != waiting.crend(); ++it) {
                hub.sendText(ScriptedHub::record({{"type", 3},
                                                  {"invocationId", it->value("invocationId")},
                                                  {"result", it->value("arguments").toArray().at(0)}}));
            }
        };
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        runTask(connection.start());

        auto first = connection.invoke("Echo", QJsonArray{"a"});
        auto second = connection.invoke("Echo", QJsonArray{"b"});
        auto third = connection.invoke("Echo", QJsonArray{"c"});
        // By the time a and b are awaited their answers may long be in, so a finished task has to
        // keep its result.
        QCOMPARE(runTask(std::move(third)).toString(), QStringLiteral("c"));
        QCOMPARE(runTask(std::move(first)).toString(), QStringLiteral("a"));
        QCOMPARE(runTask(std::move(second)).toString(), QStringLiteral("b"));
        QSet<QString> ids;
        for (const QJsonObject &record : std::as_const(waiting))
            ids.insert(record.value("invocationId").toString());
        QCOMPARE(ids.size(), 3);
        QCOMPARE(connection.state(), HubConnection::State::Connected);
    }

    // The columns are the way the connection ends, text the invocation's error must contain, the
    // number of closed signals, and the start of the signal's text. An empty last column demands
    // an empty text, as for a stop or a close without error.
    void pendingInvocationsFailOnClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("invocationError");
        QTest::addColumn<int>("closedSignals");
        QTest::addColumn<QString>("closedError");

        QTest::newRow("close message with error") << "close-error"
                                                  << "closed: Server shutting down" << 1 << "Server shutting down";
        QTest::newRow("close message without error") << "close"
                                                     << "server closed the hub connection" << 1 << "";
        QTest::newRow("server drops the socket") << "drop"
                                                 << "closed: The WebSocket" << 1 << "The WebSocket";
        QTest::newRow("stop") << "stop"
                              << "was stopped" << 1 << "";
        // The closed columns are not read for this row, since no object is left to ask.
        QTest::newRow("object destroyed") << "destroy"
                                          << "destroyed" << 0 << "";
    }

    void pendingInvocationsFailOnClose()
    {
        QFETCH(QString, how);
        QFETCH(QString, invocationError);
        QFETCH(int, closedSignals);
        QFETCH(QString, closedError);

        ScriptedHub hub;
        // On the heap, so that the "destroy" row can delete it while the invocation is still
        // pending.
        auto *connection = new HubConnection(hub.url(), Tokens().provider(), fastOptions());
        QSignalSpy closed(connection, &HubConnection::closed);
        runTask(connection->start());
        auto pending = connection->invoke("Slow", QJsonArray{});
        // Once the hub holds the record, the call is truly waiting for an answer when the
        // connection ends.
        QVERIFY(QTest::qWaitFor([&] { return hub.records.size() == 1; }, 3000));

        // Each branch ends the connection with "Slow" unanswered. The destroy branch also sets the
        // pointer to null, which skips the checks on the object and makes the final delete do
        // nothing.
        if (how == "close-error")
            hub.sendText(ScriptedHub::record({{"type", 7}, {"error", "Server shutting down"}}));
        else if (how == "close")
            hub.sendText(ScriptedHub::record({{"type", 7}}));
        else if (how == "drop")
            hub.dropClient();
        else if (how == "stop")
            runTask(connection->stop(), 2s);
        else if (how == "destroy")
            delete std::exchange(connection, nullptr);

        QString error;
        try {
            runTask(std::move(pending), 3s);
        } catch (const HubError &failure) {
            error = failure.message();
        }
        QVERIFY2(error.contains(invocationError), qPrintable(error));
        if (connection) {
            QCOMPARE(connection->state(), HubConnection::State::Disconnected);
            QCOMPARE(closed.size(), closedSignals);
            const QString closedWith = closed[0][0].toString();
            if (closedError.isEmpty())
                QVERIFY2(closedWith.isEmpty(), qPrintable(closedWith));
            else
                QVERIFY2(closedWith.startsWith(closedError), qPrintable(closedWith));
            // A closed connection takes no new invocations.
            QVERIFY(failureOf([](HubConnection *c) -> QCoro::Task<void> {
                        // The pointer is a parameter, not a capture: parameters are copied into
                        // the coroutine's frame, while captures would live in the temporary
                        // lambda. The wrapper also drops the result, as failureOf takes a
                        // Task<void>.
                        co_await c->invoke("Late", QJsonArray{});
                    }(connection))
                        .contains("not connected"));
        }
        delete connection;
    }

    // With a server time-out of 300 ms and a hub that falls silent after the handshake, the
    // connection must close by itself and name the configured limit.
    void silenceClosesAfterServerTimeout()
    {
        ScriptedHub hub;
        hub.rawMode = true; // answers the handshake, then never sends anything
        HubConnectionOptions options = fastOptions();
        options.serverTimeout = 300ms;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        QSignalSpy closed(&connection, &HubConnection::closed);
        runTask(connection.start());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(closed.wait(3000));
        // The client may have begun to count a little before this clock started, so the bound is
        // 250 ms rather than 300.
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(closed[0][0].toString(), QStringLiteral("Nothing arrived from the server for 300 ms."));
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
    }

    // Pings come every 100 ms against a time-out of 600 ms. The 1500 ms wait spans more than two
    // time-outs, so a limit not renewed by arriving records would close the connection.
    void serverPingsKeepTheConnection()
    {
        ScriptedHub hub;
        HubConnectionOptions options = fastOptions();
        options.serverTimeout = 600ms;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        QSignalSpy closed(&connection, &HubConnection::closed);
        runTask(connection.start());
        QTimer pinger;
        connect(&pinger, &QTimer::timeout, &hub, [&hub] { hub.sendText(ScriptedHub::record({{"type", 6}})); });
        pinger.start(100);
        QTest::qWait(1500);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(connection.state(), HubConnection::State::Connected);
    }

    // First the idle case, where pings must come, then steady traffic, which must suppress them.
    void keepAlivePingsOnlyWhenIdle()
    {
        ScriptedHub hub;
        HubConnectionOptions options = fastOptions();
        options.keepAliveInterval = 200ms;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        runTask(connection.start());
        auto pings = [&hub] {
            return std::count_if(hub.records.cbegin(), hub.records.cend(), [](const QJsonObject &r) {
                return r == QJsonObject{{"type", 6}};
            });
        };

        // 1100 ms at an interval of 200 ms makes 5 pings; 3 to 6 allows for timers that run late
        // or early.
        QTest::qWait(1100);
        QVERIFY2(pings() >= 3 && pings() <= 6, qPrintable(QString::number(pings())));
        QCOMPARE(hub.records.size(), pings());

        // Other traffic every 30 ms: no ping is needed.
        const auto before = pings();
        QTimer ticker;
        // The returned task is dropped on purpose, as send() has no result to wait for; the
        // records still reach the hub, as the checks below show.
        connect(&ticker, &QTimer::timeout, &connection, [&connection] { (void)connection.send("Tick", QJsonArray{}); });
        ticker.start(30);
        QTest::qWait(600);
        ticker.stop();
        // Lets the last records arrive, yet is far shorter than the 200 ms after which a ping
        // would be due.
        QTest::qWait(20);
        QCOMPARE(pings(), before);
        // Up to 20 ticks fit into 600 ms; more than 5 is enough to show that the traffic really
        // flowed.
        QVERIFY(hub.records.size() > before + 5);
        QCOMPARE(hub.records.last().value("target").toString(), QStringLiteral("Tick"));
        // A send() carries no invocationId, so the server owes it no completion.
        QVERIFY(!hub.records.last().contains("invocationId"));
    }
};

// Defines main() with a QCoreApplication, whose event loop the sockets and timers need. The file
// therefore has to be built as a program of its own.
QTEST_GUILESS_MAIN(HubConnectionTest)
#include "test_hub_connection.moc"
