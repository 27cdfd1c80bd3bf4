// The request pipeline and the session against a scripted server: headers,
// cookies, the freshness check, refresh and one retry, envelope errors.
#include <QBuffer>
#include <QTest>
#include <vector>

#include "api/request_control.h"
#include "api_fixture.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;

namespace {
// The length 8 is passed because the bytes hold a NUL at index 6: without it QByteArray would stop
// at the NUL and keep 6 bytes. The quotes in the name test the escaping in the multipart header,
// and contentType stays unset so that the default type can be seen.
UploadFile photo()
{
    return UploadFile{u"file"_s, u"şekil \"1\".png"_s, QByteArray("\x89PNG\r\n\x00\x01", 8)};
}
} // namespace

// Each test builds its own ApiFixture, so no session, cookie or recorded request passes from one
// test or data row to the next. A test sets the script that picks the answer from the recorded
// request, puts a session into the store, runs API tasks through run() and then compares
// f.server.requests, which lists what arrived in order of arrival. Changing how many requests a
// call sends therefore shifts the indexes used with at().
class ApiPipelineTest : public QObject {
    Q_OBJECT
private slots:
    void standardHeaders()
    {
        ApiFixture f;
        f.restoreSession();
        // The cookie is written to the store behind the client's back, so the explicit
        // loadSession() below is needed before a request can carry it.
        f.store->set(sessionKeys::cookies, u"sid=abc"_s);
        f.run(f.api->loadSession());
        f.run(f.api->chats());
        f.run(f.api->login(u"a@x.io"_s, u"pw"_s, u""_s));

        const Recorded get = f.server.requests.at(0);
        QCOMPARE(get.method, "GET");
        QCOMPARE(get.path, u"/api/mobile/chats"_s);
        QCOMPARE(get.header("accept"), "application/json");
        QCOMPARE(get.header("x-velkari-platform"), "windows");
        // The mobile marker is expected on the login below but not on this GET.
        QVERIFY(!get.hasHeader("x-velkari-mobile"));
        QCOMPARE(get.header("authorization"), "Bearer old-access");
        QCOMPARE(get.header("cookie"), "sid=abc");

        const Recorded login = f.server.requests.at(1);
        QCOMPARE(login.header("x-velkari-mobile"), "1");
        // Login goes out without a bearer token although the client still holds old-access, while
        // the cookie is sent as usual.
        QVERIFY(!login.hasHeader("authorization"));
        QCOMPARE(login.header("cookie"), "sid=abc");
        QCOMPARE(login.header("content-type"), "application/json; charset=utf-8");
        // The body is compared as a whole, so the order of the fields counts too, and a field
        // added to the login request fails here.
        QCOMPARE(
            login.body,
            R"({"email":"a@x.io","password":"pw","devicePlatform":"windows","deviceName":"Velkari Windows","notificationsEnabled":true})");
    }

    void loginStoresSealedSession()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &) {
            return Scripted::json(200, R"({"success":true,"message":"Hoş geldin","data":{
                "accessToken":"access-A1","refreshToken":"refresh-R1","accessTokenExpiresAtUtc":"2030-01-02T03:04:05.678Z",
                "refreshTokenExpiresAtUtc":"2030-02-01T00:00:00Z","user":{"id":7,"velkariCode":"VK7","name":"Ada"}}})",
                                  {{"Set-Cookie", "sid=cookie-s1; Path=/; HttpOnly"}});
        };
        const auto result = f.run(f.api->login(u"a@x.io"_s, u"pw"_s, u"1234"_s, u"bot"_s));
        QCOMPARE(result.message, u"Hoş geldin"_s);
        QCOMPARE(result.data->velkariCode(), u"VK7"_s);
        QVERIFY(f.api->hasSession());
        QCOMPARE(f.api->accessToken(), std::optional<QString>(u"access-A1"_s));
        QVERIFY(f.server.requests.at(0).body.contains(R"("securityCode":"1234","botToken":"bot")"));

        // This reads the raw store instead of asking the client, which would hand back the opened
        // values and hide a secret stored in plain text.
        const auto entries = f.store->entries();
        for (const QString &key : {sessionKeys::access, sessionKeys::refresh, sessionKeys::cookies}) {
            QVERIFY2(entries.value(key).startsWith(u"sealed:"_s), qPrintable(key));
            // Secrets hold a "-", which base64 never does, so a match cannot be chance.
            for (const QString &secret : {u"access-A1"_s, u"refresh-R1"_s, u"cookie-s1"_s})
                QVERIFY(!entries.value(key).contains(secret));
        }
        QCOMPARE(entries.value(sessionKeys::accessExpire), u"2030-01-02T03:04:05.678Z"_s);
        // Expiry times are stored unsealed and rewritten with milliseconds: the server's time
        // ending in 00:00:00Z comes back as 00:00:00.000Z.
        QCOMPARE(entries.value(sessionKeys::refreshExpire), u"2030-02-01T00:00:00.000Z"_s);

        // A second client over the same store resumes the session.
        VelkariApi again(f.store, createVelkariHttpClient(), std::make_shared<FixedKeySource>(QByteArray(32, 'k')),
                         f.server.base());
        // This works only because the second client has the same 32-byte key as the fixture's;
        // with another key the sealed values are dropped, as loadSessionEdgeCases() shows.
        runTask(again.loadSession());
        QCOMPARE(again.accessToken(), std::optional<QString>(u"access-A1"_s));
        QCOMPARE(again.currentUser()->id(), 7);
        QVERIFY(again.hasSession());
    }

    void loadSessionEdgeCases()
    {
        ApiFixture f;
        // The broken user goes in before restoreSession(), which already makes the client load the
        // store; no loadSession() call follows here.
        f.store->set(sessionKeys::user, u"{not json"_s);
        f.restoreSession(u"plain-access"_s, u"plain-refresh"_s);
        QVERIFY(!f.api->currentUser());
        // The unreadable user is removed from the store, not just skipped, and the tokens beside
        // it are still taken over.
        QVERIFY(!f.store->get(sessionKeys::user));
        QCOMPARE(f.api->accessToken(), std::optional<QString>(u"plain-access"_s));
        // Plain values from before sealing are sealed where they lie.
        QVERIFY(f.store->get(sessionKeys::access)->startsWith(u"sealed:"_s));

        // A value sealed with another key cannot be opened: dropped, not used.
        VelkariApi other(f.store, createVelkariHttpClient(), std::make_shared<FixedKeySource>(QByteArray(32, 'z')),
                         f.server.base());
        runTask(other.loadSession());
        QVERIFY(!other.hasSession());
        // Loading with the wrong key deletes the sealed value from the shared store, so a client
        // with the right key could not resume from it afterwards either.
        QVERIFY(!f.store->get(sessionKeys::access));
    }

    void cookiesCapturedAndReplacedInPlace()
    {
        ApiFixture f;
        int n = 0;
        // Cookies set by one answer show up in the next request, so three calls are needed: the
        // second request proves the first answer's cookies, the third proves the replacement made
        // by the second answer.
        f.server.script = [&n](const Recorded &) {
            ++n;
            // The Expires attribute contains a comma, so a client that joined both Set-Cookie
            // headers and split them at commas would cut the first cookie in two. Attributes such
            // as Path are not sent back.
            if (n == 1)
                return Scripted::json(200, R"({"success":true})",
                                      {{"Set-Cookie", "a=1; Path=/; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly"},
                                       {"Set-Cookie", "b=2; Path=/"}});
            if (n == 2)
                return Scripted::json(200, R"({"success":true})", {{"Set-Cookie", "a=3; Path=/"}});
            return Scripted::ok();
        };
        f.run(f.api->securityCode(u"login"_s));
        f.run(f.api->securityCode(u"login"_s));
        f.run(f.api->securityCode(u"login"_s));
        QVERIFY(!f.server.requests.at(0).hasHeader("cookie"));
        QCOMPARE(f.server.requests.at(1).header("cookie"), "a=1; b=2");
        // The new value of a takes the old one's position instead of moving behind b, and b
        // survives an answer that does not mention it.
        QCOMPARE(f.server.requests.at(2).header("cookie"), "a=3; b=2");
        QCOMPARE(f.server.requests.at(2).path, u"/api/mobile/security-code/login"_s);
    }

    void freshnessMargin_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<bool>("refreshes");
        // The rows lie on both sides of the 45-second margin: 30 s left is inside it and
        // refreshes, 60 s is outside. The 15 s of distance either way keep a slow run from
        // changing the outcome.
        QTest::newRow("30 s refreshes") << 30 << true;
        QTest::newRow("60 s does not") << 60 << false;
        QTest::newRow("already expired refreshes") << -5 << true;
    }
    void freshnessMargin()
    {
        QFETCH(int, expiresIn);
        QFETCH(bool, refreshes);
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            return r.path.endsWith(u"auth/refresh"_s) ? Scripted::json(200, tokensJson(u"new-access"_s))
                                                      : Scripted::ok();
        };
        f.restoreSession(u"old-access"_s, u"old-refresh"_s, QDateTime::currentDateTime().addSecs(expiresIn));
        f.run(f.api->chats());
        // The refresh has to happen before the request, not after a 401: this script never answers
        // 401, so a count of 1 can only come from the expiry check.
        QCOMPARE(f.server.to(u"auth/refresh"_s).size(), refreshes ? 1 : 0);
        QCOMPARE(f.server.to(u"chats"_s).at(0).header("authorization"),
                 refreshes ? QByteArray("Bearer new-access") : QByteArray("Bearer old-access"));
        if (refreshes) {
            const Recorded refresh = f.server.to(u"auth/refresh"_s).at(0);
            // The refresh is authorized by the token in its body alone; the stale access token is
            // not sent along.
            QVERIFY(!refresh.hasHeader("authorization"));
            QCOMPARE(
                refresh.body,
                R"({"refreshToken":"old-refresh","devicePlatform":"windows","deviceName":"Velkari Windows","notificationsEnabled":true})");
            // No new refresh token in the answer: the old one stays.
            QCOMPARE(f.store->get(sessionKeys::refresh).has_value(), true);
            // A fresh client over the same store proves that the refreshed access token was
            // written to the store and not just kept in memory.
            VelkariApi again(f.store, createVelkariHttpClient(), std::make_shared<FixedKeySource>(QByteArray(32, 'k')),
                             f.server.base());
            runTask(again.loadSession());
            QCOMPARE(again.accessToken(), std::optional<QString>(u"new-access"_s));
            QVERIFY(again.hasSession());
        }
    }

    // The expected order is the upload with the old token, its 401, the refresh, and the same
    // upload with the new token: three requests. The server accepts the second upload only because
    // its bearer differs.
    void unauthorizedRetriesOnceWithSameMultipart()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            if (r.path.endsWith(u"auth/refresh"_s))
                return Scripted::json(200, tokensJson(u"new-access"_s, u"new-refresh"_s));
            if (r.header("authorization") == "Bearer old-access")
                return Scripted::json(401, R"({"success":false,"message":"Oturum süresi doldu."})");
            return Scripted::ok(R"({"id":55,"content":"selam","senderId":7})");
        };
        // No expiry is given, so the client has no reason to refresh first and the old token
        // really goes out.
        f.restoreSession();
        const ChatMessage sent = f.run(f.api->sendMessage(photo(), u"  selam  "_s, std::nullopt, u"VK2"_s));
        QCOMPARE(sent.id(), 55);
        QCOMPARE(f.server.requests.size(), 3);
        const Recorded first = f.server.requests.at(0), refresh = f.server.requests.at(1),
                       second = f.server.requests.at(2);
        QVERIFY(refresh.path.endsWith(u"auth/refresh"_s));
        QCOMPARE(second.header("authorization"), "Bearer new-access");
        // The parsed parts are compared instead of the raw bodies, so the resend may use another
        // multipart boundary.
        const auto a = parseMultipart(first), b = parseMultipart(second);
        QCOMPARE(partNames(a), (QStringList{u"ReceiverCode"_s, u"Content"_s, u"Attachment"_s}));
        QCOMPARE(partNames(b), partNames(a));
        // Equal name lists, checked just before, make b.at(i) valid for each index of a. Comparing
        // the contents catches a resend whose file data was already used up by the first attempt.
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(b.at(i).body, a.at(i).body);
            QCOMPARE(b.at(i).fileName, a.at(i).fileName);
        }
        // The message went in as "  selam  ", so the client trims the text before sending it.
        QCOMPARE(a.at(1).body, "selam");
        QCOMPARE(a.at(2).body, photo().bytes);
        // Quotes in the file name become %22, since a bare one would end the quoted header value,
        // while the letter ş stays as it is.
        QCOMPARE(a.at(2).fileName, std::optional<QString>(u"şekil %221%22.png"_s));
        QCOMPARE(a.at(2).contentType, "application/octet-stream");
        // A part carries no length of its own (RFC 7578, 4.8).
        for (const FormPart &part : a)
            QVERIFY(!part.headerNames.contains("content-length"));
    }

    void uploadCarriesAKnownMediaType()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &) { return Scripted::ok(R"({"id":56})"); };
        f.restoreSession();
        UploadFile picture = photo();
        picture.contentType = u"image/png"_s;
        f.run(f.api->sendMessage(picture, QString(), std::nullopt, u"VK2"_s));
        const auto parts = parseMultipart(f.server.requests.at(0));
        // The file is the last part of the form, after the text fields, so last() finds it however
        // many of those are sent.
        QCOMPARE(parts.last().contentType, "image/png");
    }

    // The caller's abort ends a send with RequestAborted wherever it finds the
    // request, never as a transport failure: nothing is sent again and the
    // session stays.
    void abortedSendIsNotRetriedNorSignsOut_data()
    {
        // The number is how many requests may reach a server: none, the upload alone, or the
        // upload and the refresh. A third in the last row would be the resend that the abort must
        // prevent.
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("requests");
        QTest::newRow("before it went out") << u"before"_s << 0;
        QTest::newRow("waiting for the answer") << u"in flight"_s << 1;
        QTest::newRow("during the token refresh after a 401") << u"refresh"_s << 2;
    }
    void abortedSendIsNotRetriedNorSignsOut()
    {
        QFETCH(QString, when);
        QFETCH(int, requests);
        RawServer silent; // answers nothing
        // Only the in-flight row talks to the silent server; the other two use the fixture's
        // scripted one, which answers 401 to the upload.
        ApiFixture f(when == u"in flight"_s ? std::optional<QUrl>(silent.base()) : std::nullopt);
        const auto control = std::make_shared<RequestControl>();
        f.server.script = [control](const Recorded &r) {
            if (r.path.endsWith(u"auth/refresh"_s)) {
                // Aborting inside the script places the abort exactly between the 401 and the
                // refresh answer. The refresh itself still succeeds, so its new tokens keep the
                // session alive.
                control->abort();
                return Scripted::json(200, tokensJson(u"new-access"_s, u"new-refresh"_s));
            }
            return Scripted::json(401, R"({"success":false})");
        };
        f.restoreSession();
        if (when == u"before"_s)
            control->abort();
        // A QCoro task starts running when it is called, not when it is awaited, so the upload is
        // already under way here and the abort below can hit it.
        auto task = f.api->sendMessage(photo(), u"selam"_s, std::nullopt, u"VK2"_s, control);
        if (when == u"in flight"_s) {
            // Waiting until the request head has arrived makes sure that this row aborts a request
            // in flight; without it the abort could come before anything was sent.
            QTRY_COMPARE(silent.heads.size(), 1);
            control->abort();
        }
        QVERIFY_THROWS_EXCEPTION(RequestAborted, f.run(std::move(task)));
        // Adding both servers works because each row uses one of them and the other one's count
        // stays 0.
        QCOMPARE(f.server.requests.size() + silent.heads.size(), requests);
        QVERIFY(f.api->hasSession());
    }

    void unauthorizedResendIsReported()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            if (r.path.endsWith(u"auth/refresh"_s))
                return Scripted::json(200, tokensJson(u"new-access"_s));
            return Scripted::json(401, R"({"success":false,"message":"Yetkisiz."})");
        };
        f.restoreSession();
        try {
            f.run(f.api->chats());
            QFAIL("expected an ApiException");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Yetkisiz."_s);
            QCOMPARE(e.statusCode(), std::optional<int>(401));
        }
        // The three are the request, the refresh and one resend. A second 401 must not start
        // another refresh, or a server that refuses every token would keep the client looping.
        QCOMPARE(f.server.requests.size(), 3);
        // The refresh was accepted, so a refused resend counts as a failure of this request and
        // not as the end of the session.
        QVERIFY(f.api->hasSession());
    }

    // Requests that need a refresh while one runs wait for it and use its
    // tokens: one refresh, whether they found the token stale or got a 401.
    void concurrentRequestsShareOneRefresh_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("token found stale") << true;
        QTest::newRow("401 answers") << false;
    }
    void concurrentRequestsShareOneRefresh()
    {
        QFETCH(bool, stale);
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            if (r.path.endsWith(u"auth/refresh"_s))
                return Scripted::json(200, tokensJson(u"new-access"_s, u"new-refresh"_s));
            // Only the refreshed token is accepted, so a request that did not wait for the shared
            // refresh would show up as an additional 401.
            if (r.header("authorization") != "Bearer new-access")
                return Scripted::json(401, R"({"success":false})");
            return Scripted::ok(R"({"id":7,"velkariCode":"VK7"})");
        };
        std::optional<QDateTime> expiry;
        // 10 s is inside the freshness margin, so the requests refresh before they are sent.
        // Without an expiry they go out with the old token and meet the 401 instead.
        if (stale)
            expiry = QDateTime::currentDateTime().addSecs(10);
        f.restoreSession(u"old-access"_s, u"old-refresh"_s, expiry);
        // Started together, awaited afterwards.
        std::vector<QCoro::Task<AppUser>> users;
        std::vector<QCoro::Task<ChatDashboard>> dashboards;
        // Three rounds of two calls give six requests, all started before the first is awaited;
        // awaiting inside the loop would run them one after another and never share a refresh.
        for (int i = 0; i < 3; ++i) {
            users.push_back(f.api->me());
            dashboards.push_back(f.api->chats());
        }
        for (auto &task : users)
            QCOMPARE(f.run(std::move(task)).id(), 7);
        for (auto &task : dashboards)
            f.run(std::move(task));
        QCOMPARE(f.server.to(u"auth/refresh"_s).size(), 1);
        QCOMPARE(f.server.to(u"auth/refresh"_s).at(0).body.contains(R"("refreshToken":"old-refresh")"), true);
        // The refresh carries no authorization header, so this counts just the six requests that
        // were sent with the new token.
        int answered = 0;
        for (const Recorded &r : f.server.requests)
            answered += r.header("authorization") == "Bearer new-access" ? 1 : 0;
        QCOMPARE(answered, 6);
        // Stale: 1 refresh and 6 requests make 7. With 401 answers: 6 refused requests, 1 refresh
        // and 6 resends make 13.
        QCOMPARE(f.server.requests.size(), stale ? 7 : 13);
        QVERIFY(f.api->hasSession());
    }

    // No request hangs forever: a server that stays silent fails it as a
    // transport error once nothing moved for the idle time.
    void silentServerFailsAfterIdleTime_data()
    {
        QTest::addColumn<bool>("headersFirst");
        QTest::newRow("nothing at all") << false;
        QTest::newRow("headers, then silence") << true;
    }
    void silentServerFailsAfterIdleTime()
    {
        QFETCH(bool, headersFirst);
        RawServer raw;
        raw.script = [&](const QByteArray &) -> std::optional<RawAnswer> {
            if (!headersFirst)
                return std::nullopt;
            // The header promises 10 bytes but 2 follow, and the connection stays open, so neither
            // a complete body nor a closed socket can end the request; only the idle timer can.
            return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", {}, {}, /*keepOpen*/ true};
        };
        ApiFixture f(raw.base());
        f.api->setIdleTimeout(std::chrono::milliseconds(300));
        f.restoreSession();
        try {
            f.run(f.api->bytes(u"attachments/1"_s));
            QFAIL("a silent server's request succeeded");
        } catch (const TransportException &e) {
            QCOMPARE(e.networkError(), QNetworkReply::TimeoutError);
        }
        // A timeout says nothing about the tokens, so it must not sign the user out.
        QVERIFY(f.api->hasSession());
    }

    // The idle time counts from the last byte, not from the start: a download
    // that keeps coming is never cut, however long it takes.
    void movingDownloadIsNeverCut()
    {
        RawServer raw;
        QList<QByteArray> pieces;
        for (int i = 0; i < 20; ++i)
            pieces.append(QByteArray(1, char('a' + i)));
        // The 20 one-byte pieces, 100 ms apart, take about 2 s in total. A limit on the whole
        // request of 1000 ms would cut the download halfway; one restarted by each piece does not.
        raw.script = [&](const QByteArray &) -> std::optional<RawAnswer> {
            return RawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n", pieces, std::chrono::milliseconds(100)};
        };
        ApiFixture f(raw.base());
        // Ten times the gap between pieces, and half the whole download.
        f.api->setIdleTimeout(std::chrono::milliseconds(1000));
        f.restoreSession();
        QCOMPARE(f.run(f.api->bytes(u"attachments/1"_s)), "abcdefghijklmnopqrst");
    }

    void refusedRefreshClearsSession()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            if (r.path.endsWith(u"auth/refresh"_s))
                return Scripted::json(401, R"({"success":false})");
            // The empty body leaves no server message to show, so the error text below is the
            // client's own, built from the status.
            return Scripted::json(401, "");
        };
        f.restoreSession(u"old-access"_s, u"old-refresh"_s, QDateTime::currentDateTime().addSecs(10));
        try {
            f.run(f.api->chats());
            QFAIL("expected an ApiException");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Sunucu 401 hatasi dondu."_s);
        }
        // The stale token triggered a refresh; it was refused, so the request
        // went out without a token and its 401 was not retried.
        QCOMPARE(f.server.requests.size(), 2);
        QVERIFY(!f.server.requests.at(1).hasHeader("authorization"));
        QVERIFY(!f.api->hasSession());
        // The store must be completely empty: leftover expiry times or a leftover user would
        // outlive the session they belong to.
        QVERIFY(f.store->entries().isEmpty());
    }

    void expiredRefreshTokenClearsWithoutAsking()
    {
        ApiFixture f;
        // Both tokens are out of date: the access token by 60 s and the refresh token by 1 s. A
        // refresh could not succeed, so the client ends the session without a request.
        f.restoreSession(u"old-access"_s, u"old-refresh"_s, QDateTime::currentDateTime().addSecs(-60),
                         QDateTime::currentDateTime().addSecs(-1));
        f.run(f.api->validAccessToken());
        QVERIFY(f.server.to(u"auth/refresh"_s).isEmpty());
        QVERIFY(!f.api->hasSession());
        // With the session already gone, asking for a token still returns normally, with an empty
        // string, instead of throwing.
        QCOMPARE(f.run(f.api->validAccessToken()), QString());
    }

    void answerEdgeCases_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty = no failure
        // This is the message expected in the result when the call succeeds; rows that expect a
        // failure never reach its comparison.
        QTest::addColumn<QString>("result");
        // A 200 is not enough for success: the envelope's own flag decides, and the exception then
        // carries status 200.
        QTest::newRow("200 success false") << 200 << QByteArray(R"({"success":false})") << "Islem tamamlanamadi."
                                           << "";
        // A body that is no envelope is not shown to the user; the text falls back to one built
        // from the status. With a readable envelope, as in the next row, the server's message
        // wins.
        QTest::newRow("500 HTML") << 500 << QByteArray("<html><h1>Internal</h1></html>") << "Sunucu 500 hatasi dondu."
                                  << "";
        QTest::newRow("500 envelope") << 500 << QByteArray(R"({"message":"Beklenmeyen bir hata oluştu."})")
                                      << "Beklenmeyen bir hata oluştu."
                                      << "";
        QTest::newRow("404 empty") << 404 << QByteArray() << "Sunucu 404 hatasi dondu."
                                   << "";
        QTest::newRow("422 whitespace") << 422 << QByteArray(" \r\n") << "Sunucu 422 hatasi dondu."
                                        << "";
        QTest::newRow("200 empty") << 200 << QByteArray() << ""
                                   << "Tamam";
        QTest::newRow("204") << 204 << QByteArray() << ""
                             << "Tamam";
        QTest::newRow("200 message") << 200 << QByteArray(R"({"success":true,"message":"Silindi"})") << ""
                                     << "Silindi";
    }
    void answerEdgeCases()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, result);
        ApiFixture f;
        f.server.script = [&](const Recorded &) { return Scripted::json(status, body); };
        try {
            const auto r = f.run(f.api->deleteMessage(3));
            // Reaching this line means that nothing was thrown, so a row that expects a failure
            // has to be failed here.
            QVERIFY2(message.isEmpty(), "expected a failure");
            QCOMPARE(r.message, result);
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.statusCode(), std::optional<int>(status));
        }
    }

    void malformedSuccessAnswers()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            // An array where the dashboard object belongs is tolerated and gives an empty
            // dashboard, whereas a 200 that is not JSON at all throws ResponseFormatException.
            if (r.path.endsWith(u"chats"_s))
                return Scripted::json(200, R"({"success":true,"data":[1,2,3]})");
            return Scripted{200, "<html>not json</html>", {{"Content-Type", "text/html"}}};
        };
        QVERIFY(f.run(f.api->chats()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(ResponseFormatException, f.run(f.api->me()));
        QVERIFY(!f.api->currentUser());
    }

    void logoutWithServerDownClearsSession()
    {
        auto f = std::make_unique<ApiFixture>();
        // Point the client at a port where nothing listens.
        const QUrl dead(u"http://127.0.0.1:1/"_s);
        // The client is replaced before restoreSession(), which loads the session into whichever
        // client f->api holds at that moment. The store is shared, so the checks below still look
        // at the right one.
        f->api = std::make_unique<VelkariApi>(f->store, createVelkariHttpClient(),
                                              std::make_shared<FixedKeySource>(QByteArray(32, 'k')), dead);
        f->restoreSession();
        f->store->set(sessionKeys::user, u"{\"id\":1}"_s);
        // The caller learns that the server was not told, yet the local session has to be gone all
        // the same.
        QVERIFY_THROWS_EXCEPTION(TransportException, f->run(f->api->logout()));
        QVERIFY(!f->api->hasSession());
        QVERIFY(f->store->entries().isEmpty());
    }

    // Sign-out forgets the session within a few seconds even when the server
    // takes the request and never answers (the idle time is far longer).
    void logoutWithSilentServerClearsSessionSoon()
    {
        RawServer raw; // never answers
        ApiFixture f(raw.base());
        f.restoreSession();
        f.store->set(sessionKeys::user, uR"({"id":1})"_s);
        // The idle timeout is left at its default on purpose: the sign-out has to give up by a
        // shorter limit of its own.
        try {
            f.run(f.api->logout());
            QFAIL("an unconfirmed sign-out reported success");
        } catch (const TransportException &e) {
            QCOMPARE(e.networkError(), QNetworkReply::TimeoutError);
        }
        QVERIFY(!f.api->hasSession());
        QVERIFY(f.store->entries().isEmpty());
        // The timeout does not lead to a second attempt.
        QCOMPARE(raw.heads.size(), 1);
        QVERIFY(raw.heads.at(0).startsWith("POST /api/mobile/auth/logout "));
        // The request still out ends with its client.
        f.api.reset();
        // The event loop runs on for 50 ms with the client destroyed, so a late callback of its
        // open request would fire here, inside the test.
        QTest::qWait(50);
    }

    void credentialsStayOnBaseOrigin()
    {
        ApiFixture f; // base is http://127.0.0.1:PORT/
        ScriptedServer other;
        f.server.script = [&](const Recorded &r) {
            if (r.path.endsWith(u"/redirect"_s))
                return Scripted{
                    302, {}, {{"Location", other.base(u"localhost"_s).toString().toUtf8() + "elsewhere.png"}}};
            return Scripted{200, "bytes", {{"Set-Cookie", "sid=1"}}};
        };
        other.script = [](const Recorded &) { return Scripted{200, "picture", {{"Set-Cookie", "evil=1"}}}; };
        f.restoreSession();
        f.run(f.api->bytes(u"attachments/1"_s)); // same origin: collects sid=1

        // Another host, and the same host by another name and port.
        QCOMPARE(f.run(f.api->bytes(other.base(u"localhost"_s).toString() + u"pic.png"_s)), "picture");
        QCOMPARE(f.run(f.api->bytes(f.server.base(u"localhost"_s).toString() + u"x"_s)), "bytes");
        // A redirect from the server to another origin drops the credentials.
        QCOMPARE(f.run(f.api->bytes(u"/redirect"_s)), "picture");

        const Recorded own = f.server.requests.at(0);
        QCOMPARE(own.header("authorization"), "Bearer old-access");
        // The fixture's server received, in order, attachments/1, the localhost request and
        // /redirect. mid(1, 1) picks the localhost one, which is checked together with both
        // requests that reached the other server.
        for (const Recorded &r : other.requests + f.server.requests.mid(1, 1)) {
            QVERIFY(!r.hasHeader("authorization"));
            QVERIFY(!r.hasHeader("cookie"));
        }
        // The request for /redirect itself still goes to the base origin and so carries the
        // cookie; only the hop that follows loses it.
        QCOMPARE(f.server.requests.at(2).header("cookie"), "sid=1");
        QCOMPARE(other.requests.size(), 2);
        // The other origin's cookie is never taken over.
        QCOMPARE(f.api->isBaseOrigin(f.server.base()), true);
        f.run(f.api->bytes(u"attachments/2"_s));
        // The exact match shows that evil=1, which the other server set twice, did not get into
        // the cookies.
        QCOMPARE(f.server.requests.last().header("cookie"), "sid=1");
    }
};

// The guiless main provides a QCoreApplication, whose event loop the sockets and timers need. The
// .moc include has to come after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(ApiPipelineTest)
#include "test_api_pipeline.moc"
