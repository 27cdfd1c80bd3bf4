// HubConnection against a scripted hub when things go wrong or end: refused
// negotiations, redirects, unreachable hubs, closing and stopping, and input
// no well-behaved server sends.
#include "hub_connection_fixture.h"

using namespace velkari::test::hub;
using velkari::test::HttpAnswer;
using velkari::test::HttpRequest;

// Checks how a HubConnection fails, stops and defends itself. A start that fails must say why
// through its task, leave the state Disconnected and emit no closed signal; once connected, an end
// must emit closed exactly once, with an empty text if it was asked for. The tests script a
// ScriptedHub to refuse, stall or misbehave at one chosen step, then compare the error text, the
// state, the signals and the requests the hub recorded. Time-outs are cut to 300 ms where a test
// waits for one to expire, and left long where something else must end the wait. Raw mode lets a
// test write WebSocket frames byte by byte.
class HubConnectionEndsTest : public QObject {
    Q_OBJECT
private slots:
    // Empties the log before each test and row, so the checks on capturedLog.last() cannot see a
    // line from an earlier one.
    void init() { startLogCapture(); }
    void cleanup() { checkLogHoldsNoToken(); }

    // httpStatus is what HubError must carry: the status when HTTP itself refused, and 0 when the
    // answer came with status 200 but was unusable, or never came.
    void refusedNegotiation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("httpStatus");

        QTest::newRow("HTTP 500") << 500 << QByteArray("<html>oops</html>") << false << "HTTP status 500" << 500;
        QTest::newRow("HTTP 401") << 401 << QByteArray() << false << "HTTP status 401" << 401;
        QTest::newRow("error answer") << 200 << QByteArray("{\"error\":\"Hub is closed for you.\"}") << false
                                      << "refused the negotiation: Hub is closed for you." << 0;
        QTest::newRow("unreadable answer") << 200 << QByteArray("<html>") << false << "not a JSON object" << 0;
        // A valid answer whose list of transports lacks WebSockets; the client must give up here
        // instead of trying an upgrade.
        QTest::newRow("no WebSockets")
            << 200
            << QByteArray("{\"negotiateVersion\":1,\"connectionToken\":\"t\",\"availableTransports\":"
                          "[{\"transport\":\"LongPolling\",\"transferFormats\":[\"Text\"]}]}")
            << false << "does not offer the WebSocket" << 0;
        // The text contains the limit, so it has to match the negotiateTimeout set in
        // refusedNegotiation().
        QTest::newRow("no answer") << 0 << QByteArray() << true << "no answer within 300 ms" << 0;
    }

    void refusedNegotiation()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(QString, error);
        QFETCH(int, httpStatus);

        ScriptedHub hub;
        hub.negotiate = [=](const HttpRequest &) { return HttpAnswer{status, body, silent, {}}; };
        HubConnectionOptions options = fastOptions();
        options.negotiateTimeout = 300ms;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        QSignalSpy closed(&connection, &HubConnection::closed);

        // Neither -1 nor the empty text matches any row, so a start that wrongly succeeded fails
        // the checks below.
        int seenStatus = -1;
        QString seenError;
        try {
            runTask(connection.start());
        } catch (const HubError &failure) {
            seenError = failure.message();
            seenStatus = failure.httpStatus();
        }
        QVERIFY2(seenError.contains(error), qPrintable(seenError));
        QCOMPARE(seenStatus, httpStatus);
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
        // A refused negotiation must end the attempt before any WebSocket is opened.
        QVERIFY(hub.upgrades.isEmpty());
        // The failure is reported by the task of start(); closed is for connections that had been
        // established.
        QCOMPARE(closed.size(), 0);
        QVERIFY(capturedLog.last().contains("failed to start"));
    }

    void unreachableHub_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");

        // Listening on port 0 lets the system pick a free port. Closing the probe again leaves a
        // port number at which nothing listens.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closedPort = probe.serverPort();
        probe.close();
        QTest::newRow("nothing listening")
            << QStringLiteral("http://127.0.0.1:%1/hub").arg(closedPort) << "The negotiation request failed:";
        // A URL made of a query alone has neither scheme nor host, so it must be rejected as an
        // address rather than tried.
        QTest::newRow("empty hub URL") << "?clientPlatform=windows"
                                       << "not an absolute http(s) URL";
        QTest::newRow("not http") << "ftp://127.0.0.1/hub"
                                  << "not an absolute http(s) URL";
    }

    void unreachableHub()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        HubConnection connection(QUrl(url), Tokens().provider(), fastOptions());
        const QString seen = failureOf(connection.start());
        QVERIFY2(seen.startsWith(error) || seen.contains(error), qPrintable(seen));
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
    }

    // Behind sticky sessions the upgrade must carry the affinity cookie that
    // the negotiation set, or it lands on another node and is refused.
    void negotiationCookiesGoWithTheUpgrade_data()
    {
        // Each row gives the Set-Cookie header of the negotiation and whether the upgrade of /hub
        // over plain ws may carry that cookie.
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<bool>("sent");
        QTest::newRow("affinity cookie") << QByteArray("affinity=node-2; Path=/; HttpOnly") << true;
        // The path /elsewhere does not cover /hub, so the cookie has to stay behind.
        QTest::newRow("for another path") << QByteArray("affinity=node-2; Path=/elsewhere") << false;
        // A Secure cookie must not travel over an unencrypted connection.
        QTest::newRow("secure, over ws") << QByteArray("affinity=node-2; Path=/; Secure") << false;
    }
    void negotiationCookiesGoWithTheUpgrade()
    {
        QFETCH(QByteArray, setCookie);
        QFETCH(bool, sent);
        ScriptedHub hub;
        // The capture copies the default script before the assignment replaces it. The lambda can
        // so add a header to the normal answer; calling hub.negotiate instead would make it call
        // itself.
        hub.negotiate = [setCookie, original = hub.negotiate](const HttpRequest &request) {
            HttpAnswer answer = original(request);
            answer.headers.append({"Set-Cookie", setCookie});
            return answer;
        };
        // Lets in just the upgrade whose Cookie header is exactly the name and value. Attributes
        // such as Path or HttpOnly belong to Set-Cookie and must not be sent back.
        hub.upgradeStatusFor
            = [](const HttpRequest &request) { return request.header("cookie") == "affinity=node-2" ? 101 : 403; };
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        const QString seen = failureOf(connection.start());
        // The upgrade is attempted once in every row, with or without the cookie, which also makes
        // the index 0 below valid.
        QCOMPARE(hub.upgrades.size(), 1);
        if (sent) {
            QCOMPARE(seen, QStringLiteral("no failure"));
            QCOMPARE(connection.state(), HubConnection::State::Connected);
        } else {
            QVERIFY2(seen.contains("The WebSocket connection failed"), qPrintable(seen));
            // Makes sure the 403 came from a cookie that was withheld, not from one sent in the
            // wrong form.
            QVERIFY(!hub.upgrades[0].headers.contains("cookie"));
        }
    }

    // The entry hub sends the client on to a second hub with a token of its own. The client must
    // negotiate again there and use redirect-token for both the negotiation and the upgrade,
    // without asking the provider a second time.
    void redirectWithAccessToken()
    {
        ScriptedHub entry;
        ScriptedHub target;
        entry.negotiate = [&](const HttpRequest &) {
            // The two hubs listen on different ports and so are different origins. The query x=1
            // is there to show that the redirect URL is kept whole.
            const QJsonObject answer{{"url", target.url("/other?x=1").toString()}, {"accessToken", "redirect-token"}};
            return HttpAnswer{200, QJsonDocument(answer).toJson(), false, {}};
        };
        Tokens tokens;
        HubConnection connection(entry.url(), tokens.provider(), fastOptions());
        runTask(connection.start());

        QCOMPARE(entry.negotiations.size(), 1);
        // After the redirect the entry hub must see no further request, in particular no upgrade.
        QVERIFY(entry.upgrades.isEmpty());
        QCOMPARE(target.negotiations.size(), 1);
        QCOMPARE(target.negotiations[0].url.path(), QStringLiteral("/other/negotiate"));
        QCOMPARE(target.negotiations[0].query("x"), QStringLiteral("1"));
        QCOMPARE(target.negotiations[0].header("authorization"), QByteArray("Bearer redirect-token"));
        QCOMPARE(target.upgrades.size(), 1);
        QCOMPARE(target.upgrades[0].query("access_token"), QStringLiteral("redirect-token"));
        QCOMPARE(target.upgrades[0].header("authorization"), QByteArray("Bearer redirect-token"));
        // The user's token went only to the hub it belongs to.
        QCOMPARE(*tokens.calls, 1);
        QCOMPARE(connection.state(), HubConnection::State::Connected);
    }

    // A redirect within the origin needs no token of its own: the provider is asked again for each
    // request, giving token 1 to /hub/negotiate, 2 to /moved/negotiate and 3 to the upgrade of
    // /moved.
    void redirectOnTheSameOrigin()
    {
        ScriptedHub hub;
        hub.negotiate = [&, original = hub.negotiate](const HttpRequest &request) {
            // Just the first path redirects; /moved/negotiate falls through to the default answer,
            // which ends the chain.
            if (request.url.path() == "/hub/negotiate")
                return HttpAnswer{
                    200, QJsonDocument(QJsonObject{{"url", hub.url("/moved").toString()}}).toJson(), false, {}};
            return original(request);
        };
        Tokens tokens;
        HubConnection connection(hub.url(), tokens.provider(), fastOptions());
        runTask(connection.start());

        QCOMPARE(hub.negotiations.size(), 2);
        QCOMPARE(hub.negotiations[1].url.path(), QStringLiteral("/moved/negotiate"));
        QCOMPARE(hub.negotiations[1].header("authorization"), QByteArray("Bearer user-token-2"));
        QCOMPARE(hub.upgrades.value(0).url.path(), QStringLiteral("/moved"));
        QCOMPARE(hub.upgrades.value(0).query("access_token"), QStringLiteral("user-token-3"));
        QCOMPARE(*tokens.calls, 3);
    }

    // The last column counts the negotiations the first hub may receive before the client gives
    // up.
    void redirectRefused_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("negotiations");

        QTest::newRow("another origin without a token") << true << "another origin without an access token" << 1;
        // With maxRedirects at 3 the client sends the first request and follows three redirects,
        // which makes 4 requests; the redirect in the fourth answer is refused.
        QTest::newRow("endless redirects") << false << "redirected more than 3 times" << 4;
    }

    void redirectRefused()
    {
        QFETCH(bool, elsewhere);
        QFETCH(QString, error);
        QFETCH(int, negotiations);

        ScriptedHub hub;
        ScriptedHub other;
        hub.negotiate = [&](const HttpRequest &) {
            // Without elsewhere the hub names itself each time, so nothing but the client's own
            // limit ends the loop.
            const QUrl next = elsewhere ? other.url() : hub.url();
            return HttpAnswer{200, QJsonDocument(QJsonObject{{"url", next.toString()}}).toJson(), false, {}};
        };
        HubConnectionOptions options = fastOptions();
        options.maxRedirects = 3;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        const QString seen = failureOf(connection.start());
        QVERIFY2(seen.contains(error), qPrintable(seen));
        QCOMPARE(hub.negotiations.size(), negotiations);
        // The other origin must not be contacted at all, since any request there could carry the
        // user's token.
        QVERIFY(other.negotiations.isEmpty());
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
    }

    // The negotiation succeeds in all rows; the failure comes from the upgrade or from the
    // handshake. An optional without a value stands for a hub that takes the handshake request and
    // stays silent.
    void connectionRefused_data()
    {
        QTest::addColumn<int>("upgradeStatus");
        QTest::addColumn<std::optional<QString>>("handshakeAnswer");
        QTest::addColumn<QString>("error");

        const std::optional<QString> ok = QStringLiteral("{}") + RS;
        QTest::newRow("handshake refused")
            << 101 << std::optional<QString>("{\"error\":\"Protocol not supported\"}" + QString(RS))
            << "The server refused the handshake: Protocol not supported";
        // Even a harmless ping is an error here, as the first record from the server has to be the
        // handshake answer.
        QTest::newRow("hub message instead of the answer")
            << 101 << std::optional<QString>(ScriptedHub::record({{"type", 6}})) << "Expected a handshake answer";
        QTest::newRow("close message instead of the answer")
            << 101 << std::optional<QString>(ScriptedHub::record({{"type", 7}, {"error", "go away"}}))
            << "Expected a handshake answer";
        QTest::newRow("answer not JSON") << 101 << std::optional<QString>(QStringLiteral("{nope") + RS)
                                         << "not valid JSON";
        QTest::newRow("no handshake answer")
            << 101 << std::optional<QString>() << "did not answer the handshake within 300 ms";
        // In this row and the next the upgrade does not succeed, so the handshake answer plays no
        // part.
        QTest::newRow("upgrade refused") << 401 << ok << "The WebSocket connection failed";
        QTest::newRow("upgrade never answered") << 0 << ok << "not open within 300 ms";
        // The handshake is accepted, but a close follows in the same message. start() must then
        // fail with the server's text instead of reporting a connection that is already over.
        QTest::newRow("close right after the handshake")
            << 101
            << std::optional<QString>(QStringLiteral("{}") + RS + ScriptedHub::record({{"type", 7}, {"error", "Full"}}))
            << "Full";
    }

    void connectionRefused()
    {
        QFETCH(int, upgradeStatus);
        QFETCH(std::optional<QString>, handshakeAnswer);
        QFETCH(QString, error);

        ScriptedHub hub;
        hub.upgradeStatus = upgradeStatus;
        hub.handshakeAnswer = handshakeAnswer;
        HubConnectionOptions options = fastOptions();
        // Both limits are shortened, since one row runs into the connect time-out and another into
        // the handshake time-out; the 300 ms appear in the expected texts.
        options.connectTimeout = 300ms;
        options.handshakeTimeout = 300ms;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        QSignalSpy closed(&connection, &HubConnection::closed);

        const QString seen = failureOf(connection.start());
        QVERIFY2(seen.contains(error), qPrintable(seen));
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
        QCOMPARE(closed.size(), 0);
        // Exactly one upgrade: a failed start must not retry by itself.
        QCOMPARE(hub.upgrades.size(), 1);
    }

    // Each phase names the step at which the start hangs when stop() arrives, so that every wait
    // inside start() is shown to be interruptible.
    void stopWhileConnecting_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("at once") << "now";
        QTest::newRow("waiting for the token") << "token";
        QTest::newRow("waiting for the negotiation") << "negotiate";
        QTest::newRow("waiting for the upgrade") << "upgrade";
        QTest::newRow("waiting for the handshake") << "handshake";
    }

    // Stalls the start at the row's phase, stops it, and checks that the waiting task ends
    // promptly with the stop as its reason.
    void stopWhileConnecting()
    {
        QFETCH(QString, phase);

        // Every time-out is long: only stop() can end the start.
        ScriptedHub hub;
        if (phase == "negotiate")
            hub.negotiate = [](const HttpRequest &) { return HttpAnswer{0, {}, true, {}}; };
        if (phase == "upgrade")
            hub.upgradeStatus = 0;
        if (phase == "handshake")
            hub.handshakeAnswer.reset();
        HubConnection::AccessTokenProvider provider = Tokens().provider();
        // This provider sleeps for an hour, so the start cannot get past its first step.
        if (phase == "token")
            provider = [] { return endlessToken(); };
        HubConnection connection(hub.url(), provider);
        QSignalSpy closed(&connection, &HubConnection::closed);

        // The task is kept, not awaited: it has to be pending when stop() is called, and its error
        // is read afterwards.
        auto starting = connection.start();
        // These waits make sure the request of the phase has reached the hub, so that stop() hits
        // the intended step and not an earlier one.
        if (phase == "negotiate")
            QVERIFY(QTest::qWaitFor([&] { return hub.negotiations.size() == 1; }, 3000));
        if (phase == "upgrade")
            QVERIFY(QTest::qWaitFor([&] { return hub.upgrades.size() == 1; }, 3000));
        if (phase == "handshake")
            QVERIFY(QTest::qWaitFor([&] { return !hub.handshakeRequest.isEmpty(); }, 3000));
        // The hub sees nothing while the client waits for a token, so a fixed wait has to do.
        if (phase == "token")
            QTest::qWait(50);
        QCOMPARE(connection.state(), HubConnection::State::Connecting);

        QElapsedTimer clock;
        clock.start();
        runTask(connection.stop(), 2s);
        const QString error = failureOf(std::move(starting), 2s);
        // Covers both the stop and the end of the start. Under a second means that the stop cut
        // the wait short.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(error, QStringLiteral("The hub connection was stopped while starting."));
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
        QCOMPARE(closed.size(), 0);

        // The connection starts again afterwards.
        if (phase == "now" || phase == "handshake") {
            hub.handshakeAnswer = QStringLiteral("{}") + RS;
            runTask(connection.start());
            QCOMPARE(connection.state(), HubConnection::State::Connected);
        }
    }

    // An orderly end: the client sends a close record (type 7), then closes the WebSocket, and
    // closed is emitted once with no error text.
    void stopWhenConnected()
    {
        ScriptedHub hub;
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        QSignalSpy closed(&connection, &HubConnection::closed);
        runTask(connection.start());

        // Two stops at once both end; the server is told and closes cleanly.
        auto first = connection.stop();
        // Called before the first stop has been awaited, so it meets a shutdown in progress. It
        // must finish as well and must not cause a second closed signal.
        auto second = connection.stop();
        runTask(std::move(first), 2s);
        runTask(std::move(second), 2s);
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0][0].toString(), QString());
        // The hub may handle the close frame after the client's tasks are done, so the test waits
        // for the count.
        QVERIFY(QTest::qWaitFor([&] { return hub.clientCloses == 1; }, 2000));
        QCOMPARE(hub.records.value(0), (QJsonObject{{"type", 7}}));

        // Stopping a connection that is already disconnected returns without another signal.
        runTask(connection.stop(), 1s);
        QCOMPARE(closed.size(), 1);
    }

    void stopWithTheServerGone()
    {
        // A server that answered the handshake and then stopped reading, with
        // more unsent data than the socket buffers hold: the close can never
        // be written, and only the close time-out ends it.
        ScriptedHub hub;
        hub.rawMode = true;
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        QSignalSpy closed(&connection, &HubConnection::closed);
        runTask(connection.start());
        // Each send carries 8 MiB of text, so the loop queues 32 MiB in all.
        const QString bulk(8 * 1024 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 4; ++i)
            runTask(connection.send("Bulk", QJsonArray{bulk}));
        // Runs the event loop so that the socket buffers fill up before the stop begins.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        runTask(connection.stop(), 3s);
        // fastOptions() sets closeTimeout to 300 ms. At least 250 ms shows that the stop really
        // waited for it; less than 1500 ms shows that nothing waited longer.
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
        QCOMPARE(closed.size(), 1);

        // A server that vanished altogether: the close is reported, stop() is then a no-op.
        ScriptedHub vanishing;
        HubConnection second(vanishing.url(), Tokens().provider(), fastOptions());
        QSignalSpy secondClosed(&second, &HubConnection::closed);
        runTask(second.start());
        vanishing.shutdown();
        QVERIFY(secondClosed.wait(3000));
        // Unlike a requested stop, a lost server must leave a reason in the signal.
        QVERIFY(!secondClosed[0][0].toString().isEmpty());
        clock.restart();
        runTask(second.stop(), 1s);
        // 200 ms is below the 300 ms close time-out, so stop() cannot have tried to close a dead
        // connection again.
        QVERIFY(clock.elapsed() < 200);
        QCOMPARE(secondClosed.size(), 1);
    }

    // The test owns the task of start() while the connection is deleted under it. The task must
    // still end, with an error naming the destruction, rather than wait for an answer no one will
    // process.
    void destroyedWhileConnecting()
    {
        ScriptedHub hub;
        // Without a handshake answer the start stays pending until the object is deleted.
        hub.handshakeAnswer.reset();
        auto *connection = new HubConnection(hub.url(), Tokens().provider());
        auto starting = connection->start();
        QVERIFY(QTest::qWaitFor([&] { return !hub.handshakeRequest.isEmpty(); }, 3000));
        delete connection;
        QCOMPARE(failureOf(std::move(starting), 2s),
                 QStringLiteral("The hub connection was destroyed while starting."));
    }

    // Each row gives raw frames to send after the handshake, a part of the text that closed must
    // carry, and the argument lists handled before the connection gave up.
    void badInput_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("seen");

        // Wraps a payload as one complete text frame; the rows on broken framing call textFrame
        // themselves with other values.
        auto text = [](const QString &payload) { return ScriptedHub::textFrame(payload.toUtf8()); };
        // With 2000 characters of content this is well over the limit of 1024 bytes that
        // badInput() sets.
        const QString bigRecord = invocation("Notify", QJsonArray{QString(2000, 'x')});
        // The record before the bad one is delivered and the one after it is not, although all
        // three share a message: the first error ends the processing.
        QTest::newRow("invalid JSON between good records")
            << QList<QByteArray>{text(notify(1) + "{oops" + RS + notify(2))} << "not valid JSON" << QStringList{"[1]"};
        QTest::newRow("unknown message type")
            << QList<QByteArray>{text(notify(1) + ScriptedHub::record({{"type", 42}}) + notify(2))} << "unknown type 42"
            << QStringList{"[1]"};
        // The same text is a valid handshake answer, but once the handshake is done a record must
        // have a type.
        QTest::newRow("message without type")
            << QList<QByteArray>{text(QStringLiteral("{}") + RS)} << "without a type" << QStringList{};
        QTest::newRow("not an object") << QList<QByteArray>{text(QStringLiteral("[1,2]") + RS)} << "not a JSON object"
                                       << QStringList{};
        QTest::newRow("invocation with bad arguments")
            << QList<QByteArray>{text(ScriptedHub::record({{"type", 1}, {"target", "Notify"}, {"arguments", "x"}}))}
            << "not a list" << QStringList{};
        QTest::newRow("completion without id")
            << QList<QByteArray>{text(ScriptedHub::record({{"type", 3}, {"result", 1}}))}
            << "without its 'invocationId'" << QStringList{};
        // The message as a whole is too long, yet its first record is handled: the limit applies
        // to a record, not to a message.
        QTest::newRow("huge record in one message")
            << QList<QByteArray>{text(notify(1) + bigRecord)} << "limit of 1024 bytes" << QStringList{"[1]"};
        // Each piece is shorter than 1024 bytes, so checking messages one at a time would miss it;
        // the unfinished record has to be measured as it grows.
        QTest::newRow("huge record over many messages")
            << QList<QByteArray>{text(bigRecord.left(600)), text(bigRecord.mid(600, 600)), text(bigRecord.mid(1200))}
            << "limit of 1024 bytes" << QStringList{};
        // Opcode 0x2 marks a binary message. The payload would be a good record, but the JSON
        // protocol expects text.
        QTest::newRow("binary message") << QList<QByteArray>{ScriptedHub::textFrame(notify(1).toUtf8(), true, 0x2)}
                                        << "binary message" << QStringList{};
        // The bytes 0xff and 0xfe cannot occur in UTF-8, and a WebSocket text message must be
        // valid UTF-8. The WebSocket itself is closed here, hence the close code in the reason.
        QTest::newRow("invalid UTF-8") << QList<QByteArray>{ScriptedHub::textFrame("{\"type\":\xff\xfe}\x1e")}
                                       << "closed with code" << QStringList{};
        // Opcode 0x3 is reserved by the WebSocket protocol, so the frame is refused whatever its
        // payload holds.
        QTest::newRow("reserved opcode") << QList<QByteArray>{ScriptedHub::textFrame(notify(1).toUtf8(), true, 0x3)}
                                         << "closed with code" << QStringList{};
        // Opcode 0x0 continues a fragmented message, and none has been started.
        QTest::newRow("continuation without start")
            << QList<QByteArray>{ScriptedHub::textFrame(notify(1).toUtf8(), true, 0x0)} << "closed with code"
            << QStringList{};
        // Six bytes hold the frame header and just the beginning of its payload, so the client
        // keeps waiting for the rest until badInput() drops the socket.
        QTest::newRow("truncated frame, then the socket ends")
            << QList<QByteArray>{ScriptedHub::textFrame(notify(1).toUtf8()).left(6)} << "WebSocket" << QStringList{};
    }

    void badInput()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QString, reason);
        QFETCH(QStringList, seen);

        ScriptedHub hub;
        // Raw mode is needed because a QWebSocketServer would not write malformed frames.
        hub.rawMode = true;
        HubConnectionOptions options = fastOptions();
        options.maxRecordSize = 1024;
        HubConnection connection(hub.url(), Tokens().provider(), options);
        QSignalSpy closed(&connection, &HubConnection::closed);
        QStringList handled;
        connection.on("Notify", [&handled](const HubArguments &arguments) { handled.append(compact(arguments)); });
        runTask(connection.start());

        for (const QByteArray &frame : frames)
            hub.sendRaw(frame);
        // Just the truncated row has exactly this reason. The drop comes 100 ms later so that the
        // partial frame can arrive before the connection ends.
        if (reason == "WebSocket")
            QTimer::singleShot(100, &hub, [&hub] { hub.dropClient(); });
        QVERIFY(closed.wait(3000));
        QVERIFY2(closed[0][0].toString().contains(reason), qPrintable(closed[0][0].toString()));
        QCOMPARE(handled, seen);
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
        // The reason given to the application must also be in the last log line.
        QVERIFY(capturedLog.last().contains(closed[0][0].toString()));
    }

    // One message carries four records. The first handler throws on 1 and calls stop() on 3, so
    // the test shows that a failing handler harms neither its neighbour nor the next record, and
    // that a stop discards what is left.
    void handlersMayFailOrStop()
    {
        ScriptedHub hub;
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        QSignalSpy closed(&connection, &HubConnection::closed);
        QStringList seen;
        connection.on("Notify", [&](const HubArguments &arguments) {
            seen.append(compact(arguments));
            if (arguments.at(0).toJson().toInt() == 1)
                throw std::runtime_error("handler broke");
            if (arguments.at(0).toJson().toInt() == 3)
                (void)connection.stop(); // the rest of the message is nobody's
        });
        // A second handler for the same name is added to the first and does not replace it; both
        // run in the order of registration.
        connection.on("Notify", [&](const HubArguments &) { seen.append("second handler"); });
        runTask(connection.start());

        hub.sendText(notify(1) + notify(2) + notify(3) + notify(4));
        QVERIFY(closed.wait(3000));
        // Records 1, 2 and 3 reach both handlers, even where the first one threw or stopped, which
        // makes 6 entries; record 4 reaches neither.
        QCOMPARE(seen, (QStringList{"[1]", "second handler", "[2]", "second handler", "[3]", "second handler"}));
        QCOMPARE(closed[0][0].toString(), QString());
        // The exception must not vanish: its text has to appear in the log.
        QVERIFY(std::any_of(capturedLog.cbegin(), capturedLog.cend(),
                            [](const QString &line) { return line.contains("handler broke"); }));

        // Names are matched without regard to case here too, and one call removes both handlers.
        connection.off("notify");
        runTask(connection.start());
        hub.sendText(notify(5));
        QTest::qWait(100);
        // Still the 6 entries from before the restart, so record 5 found no handler.
        QCOMPARE(seen.size(), 6);
    }

    // An invocation with an invocationId makes the server wait for a result. The handler runs, but
    // the client has none to give, so it must answer with an error completion under the same id
    // rather than leave the server waiting.
    void clientResultsAreRefused()
    {
        ScriptedHub hub;
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        QStringList seen;
        connection.on("Notify", [&](const HubArguments &arguments) { seen.append(compact(arguments)); });
        runTask(connection.start());
        hub.sendText(invocation("Notify", QJsonArray{8}, "s1"));
        QVERIFY(QTest::qWaitFor([&] { return !hub.records.isEmpty(); }, 3000));
        // The handler has already run when the refusal arrives at the hub.
        QCOMPARE(seen, QStringList{"[8]"});
        QCOMPARE(hub.records[0],
                 (QJsonObject{{"type", 3}, {"invocationId", "s1"}, {"error", "Client did not provide a result."}}));
    }

    // Calls made in the wrong state must fail through their task, with a text that says what is
    // wrong.
    void misuseFailsClearly()
    {
        ScriptedHub hub;
        HubConnection connection(hub.url(), Tokens().provider(), fastOptions());
        QVERIFY(failureOf([](HubConnection *c) -> QCoro::Task<void> { co_await c->invoke("Early"); }(&connection))
                    .contains("Cannot invoke 'Early': the hub connection is not connected."));
        QVERIFY(failureOf(connection.send("Early")).contains("not connected"));
        auto starting = connection.start();
        // The first start is still under way, so the second is refused; awaiting the first
        // afterwards shows that it was not disturbed.
        QVERIFY(failureOf(connection.start()).contains("only start when it is disconnected"));
        runTask(std::move(starting));
        QCOMPARE(connection.state(), HubConnection::State::Connected);
    }
};

// Like the other test class this one gets its own main(), so the two files cannot be linked into
// one program.
QTEST_GUILESS_MAIN(HubConnectionEndsTest)
#include "test_hub_connection_ends.moc"
