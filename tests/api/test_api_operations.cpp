// What each operation puts on the wire, and what it makes of the answer.
// Case tables here read best one case per line, so the formatter leaves this file alone.
// clang-format off
#include <QJsonDocument>
#include <QTest>

#include "api_fixture.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;

namespace {
// The leading "file" does not reach the wire as it stands: the operation chooses the part name,
// such as ProfilePhoto for registration and Attachment for a message.
UploadFile upload(const QString &name = QStringLiteral("a.png"))
{
    return UploadFile{u"file"_s, name, QByteArray("PNGDATA")};
}
using Call = std::function<void(VelkariApi &)>;
} // namespace

// QTest stores column values through the meta-type system, so addColumn<Call>() needs this
// declaration. The macro specialises a Qt template and therefore has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Call)

class ApiOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void requestShapes_data()
    {
        // body: JSON text, "" for none, or "multipart:" and the part names in order.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("auth");

        // The typed parameters matter: streaming a plain string literal into a row would store a
        // QString, which does not fit the QByteArray columns for method and body. They also turn
        // each lambda into a Call. Rows that leave out auth expect the bearer token.
        auto row = [](const char *name, Call call, QByteArray method, QString path, QString query, QByteArray body,
                      bool auth = true) {
            QTest::newRow(name) << call << method << path << query << body << auth;
        };
        // Waits for a task of whatever result type and drops the result. The rows capture it by
        // value because they are called from requestShapes(), after this function and its locals
        // are gone.
        auto run = [](auto task) { runTask(std::move(task)); };
        // Account
        row("securityCode", [run](VelkariApi &a) { run(a.securityCode(u"register"_s)); }, "GET", "security-code/register", "", "", false);
        // Absent values leave their part out: no Nickname and no BotToken. The empty security code
        // also drops SecurityCode here, whereas forgotPassword below sends an empty code as "".
        row("register minimal", [run](VelkariApi &a) {
            run(a.registerAccount(u"Ada"_s, std::nullopt, u"33"_s, u"K"_s, u"a@x.io"_s, u"pw"_s, u"pw"_s, u""_s, std::nullopt, upload()));
        }, "POST", "auth/register", "", "multipart:Name,Age,Gender,Email,Password,ConfirmPassword,ProfilePhoto", false);
        row("register full", [run](VelkariApi &a) {
            run(a.registerAccount(u"Ada"_s, u"ada"_s, u"33"_s, u"K"_s, u"a@x.io"_s, u"pw"_s, u"pw"_s, u"12"_s, u"bt"_s, upload()));
        }, "POST", "auth/register", "", "multipart:Name,Nickname,Age,Gender,Email,Password,ConfirmPassword,SecurityCode,BotToken,ProfilePhoto", false);
        // The space in "t/k n" is sent as "+". The check decodes percent escapes but leaves a plus
        // alone, so a space sent as %20 would show up as a space and fail, while a slash passes
        // escaped or not.
        row("confirmEmail", [run](VelkariApi &a) { run(a.confirmEmail(u"t/k n"_s)); }, "GET", "auth/confirm-email", "token=t/k+n", "", false);
        row("resendVerification", [run](VelkariApi &a) { run(a.resendVerification(u"a@x.io"_s, u"12"_s, u"bt"_s)); },
            "POST", "auth/resend-verification", "", R"({"email":"a@x.io","securityCode":"12","botToken":"bt"})", false);
        // Two empty arguments are treated differently: the security code stays in the body as "",
        // the bot token is left out.
        row("forgotPassword empty code", [run](VelkariApi &a) { run(a.forgotPassword(u"a@x.io"_s, u""_s, u""_s)); },
            "POST", "auth/forgot-password", "", R"({"email":"a@x.io","securityCode":""})", false);
        row("resetPassword", [run](VelkariApi &a) { run(a.resetPassword(u"tok"_s, u"p1"_s, u"p2"_s, u"9"_s)); },
            "POST", "auth/reset-password", "", R"({"token":"tok","password":"p1","confirmPassword":"p2","securityCode":"9"})", false);
        row("changePassword", [run](VelkariApi &a) { run(a.changePassword(u"c"_s, u"n"_s, u"n2"_s)); },
            "POST", "auth/change-password", "", R"({"currentPassword":"c","newPassword":"n","confirmPassword":"n2"})");
        row("updateNickname", [run](VelkariApi &a) { run(a.updateNickname(u"Yeni"_s)); }, "PATCH", "me/nickname", "", R"({"nickname":"Yeni"})");
        row("updateProfilePhoto", [run](VelkariApi &a) { run(a.updateProfilePhoto(upload())); }, "POST", "me/photo", "", "multipart:File");
        row("updateRingtone", [run](VelkariApi &a) { run(a.updateRingtone(upload(u"r.mp3"_s))); }, "POST", "me/ringtone", "", "multipart:File");
        row("registerNotificationDevice", [run](VelkariApi &a) { run(a.registerNotificationDevice()); }, "POST", "notifications/device", "",
            R"({"devicePlatform":"windows","deviceName":"Velkari Windows","notificationsEnabled":true})");
        row("realtimeConfig", [run](VelkariApi &a) { run(a.realtimeConfig()); }, "GET", "realtime/config", "clientPlatform=windows", "");
        row("me", [run](VelkariApi &a) { run(a.me()); }, "GET", "me", "", "");
        row("logout", [run](VelkariApi &a) { run(a.logout()); }, "POST", "auth/logout", "", "");
        // Conversations
        row("directThread first page", [run](VelkariApi &a) { run(a.directThread(u"VK2"_s)); }, "GET", "chats/direct/VK2", "take=50", "");
        // The query is compared as one string, so the order counts too: beforeId comes before
        // take. Without an id, as in the row above, only take=50 remains.
        row("directThread older", [run](VelkariApi &a) { run(a.directThread(u"VK2"_s, 812)); }, "GET", "chats/direct/VK2", "beforeId=812&take=50", "");
        row("groupThread", [run](VelkariApi &a) { run(a.groupThread(4, 9)); }, "GET", "chats/groups/4", "beforeId=9&take=50", "");
        row("markDirectRead", [run](VelkariApi &a) { run(a.markDirectRead(u"VK2"_s, 77)); }, "POST", "chats/direct/VK2/read", "", R"({"lastMessageId":77})");
        row("markGroupRead", [run](VelkariApi &a) { run(a.markGroupRead(4, 78)); }, "POST", "chats/groups/4/read", "", R"({"lastMessageId":78})");
        // Content is trimmed before it is sent, and three spaces leave nothing, so the part is
        // omitted. The request still goes out with the receiver alone; the client does not refuse
        // it.
        row("sendMessage spaces only", [run](VelkariApi &a) { run(a.sendMessage(std::nullopt, u"   "_s, std::nullopt, u"VK2"_s)); },
            "POST", "messages", "", "multipart:ReceiverCode");
        // Parts go out as target, content, attachment, whatever the order of the arguments. Giving
        // a group id puts GroupId where ReceiverCode would be.
        row("sendMessage group", [run](VelkariApi &a) { run(a.sendMessage(upload(), u"x"_s, 4, std::nullopt)); },
            "POST", "messages", "", "multipart:GroupId,Content,Attachment");
        row("deleteMessage", [run](VelkariApi &a) { run(a.deleteMessage(12)); }, "DELETE", "messages/12", "", "");
        row("searchUsers", [run](VelkariApi &a) { run(a.searchUsers(u"ali veli"_s)); }, "GET", "users/search", "q=ali+veli", "");
        row("addFriend", [run](VelkariApi &a) { run(a.addFriend(u"VK2"_s)); }, "POST", "friends/VK2", "", "");
        row("removeFriend", [run](VelkariApi &a) { run(a.removeFriend(u"VK2"_s)); }, "DELETE", "friends/VK2", "", "");
        row("block", [run](VelkariApi &a) { run(a.block(u"VK2"_s)); }, "POST", "blocks/VK2", "", "");
        row("unblock", [run](VelkariApi &a) { run(a.unblock(u"VK2"_s)); }, "DELETE", "blocks/VK2", "", "");
        row("reportUser", [run](VelkariApi &a) { run(a.reportUser(u"VK2"_s, upload(), u"spam"_s)); }, "POST", "reports", "", "multipart:UserCode,Reason,EvidenceImage");
        row("createGroup without photo", [run](VelkariApi &a) { run(a.createGroup(u"Grup"_s)); }, "POST", "groups", "", "multipart:Name");
        row("createGroup with photo", [run](VelkariApi &a) { run(a.createGroup(u"Grup"_s, upload())); }, "POST", "groups", "", "multipart:Name,GroupPhoto");
        row("acceptInvite", [run](VelkariApi &a) { run(a.acceptInvite(5)); }, "POST", "invitations/5/accept", "", "");
        row("declineInvite", [run](VelkariApi &a) { run(a.declineInvite(5)); }, "DELETE", "invitations/5", "", "");
        row("inviteToGroup", [run](VelkariApi &a) { run(a.inviteToGroup(4, u"VK3"_s)); }, "POST", "groups/4/invitations", "", R"({"velkariCode":"VK3"})");
        row("removeMember", [run](VelkariApi &a) { run(a.removeMember(4, 8)); }, "DELETE", "groups/4/members/8", "", "");
        row("leaveGroup", [run](VelkariApi &a) { run(a.leaveGroup(4)); }, "POST", "groups/4/leave", "", "");
        row("deleteGroup", [run](VelkariApi &a) { run(a.deleteGroup(4)); }, "DELETE", "groups/4", "", "");
        row("createVoiceRoom", [run](VelkariApi &a) { run(a.createVoiceRoom(4, u"Oda"_s)); }, "POST", "groups/4/voice-rooms", "", R"({"name":"Oda"})");
        row("deleteVoiceRoom", [run](VelkariApi &a) { run(a.deleteVoiceRoom(4, 2)); }, "DELETE", "groups/4/voice-rooms/2", "", "");
        // Administration
        row("adminPanel without search", [run](VelkariApi &a) { run(a.adminPanel(u""_s)); }, "GET", "admin", "", "");
        // A search text becomes q; the empty one in the row above sends no query at all.
        row("adminPanel with search", [run](VelkariApi &a) { run(a.adminPanel(u"ali"_s)); }, "GET", "admin", "q=ali", "");
        row("promote", [run](VelkariApi &a) { run(a.promote(u"b@x.io"_s)); }, "POST", "admin/promote", "", R"({"email":"b@x.io"})");
        // An empty reason is kept as "" in the body, unlike an empty admin search, which
        // disappears from the request.
        row("banUser empty reason", [run](VelkariApi &a) { run(a.banUser(3, u""_s)); }, "POST", "admin/users/3/ban", "", R"({"reason":""})");
        row("unbanUser", [run](VelkariApi &a) { run(a.unbanUser(3)); }, "POST", "admin/users/3/unban", "", "");
        row("deleteUser", [run](VelkariApi &a) { run(a.deleteUser(3)); }, "DELETE", "admin/users/3", "", "");
        row("resolveReport", [run](VelkariApi &a) { run(a.resolveReport(6, u"tamam"_s)); }, "POST", "admin/reports/6/resolve", "", R"({"note":"tamam"})");
    }
    void requestShapes()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(bool, auth);
        ApiFixture f;
        // Each row starts signed in, so those with auth set to false show that a token at hand is
        // withheld, not that there was none.
        f.restoreSession();
        call(*f.api);
        // Exactly one request also rules out a token refresh before the call and a resend after
        // it.
        QCOMPARE(f.server.requests.size(), 1);
        const Recorded r = f.server.requests.at(0);
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, u"/api/mobile/"_s + path);
        QCOMPARE(r.query.toString(QUrl::FullyDecoded), query);
        QCOMPARE(r.hasHeader("authorization"), auth);
        // The marker depends on the method alone: DELETE and PATCH carry it like POST, with or
        // without a body.
        QCOMPARE(r.hasHeader("x-velkari-mobile"), method != "GET");
        if (body.startsWith("multipart:")) {
            // mid(10) cuts off "multipart:", which is ten characters long, so
            // "multipart:GroupId,Content,Attachment" is compared as "GroupId,Content,Attachment".
            // Joining the names checks their order along with their presence.
            QCOMPARE(partNames(parseMultipart(r)).join(u','), QString::fromUtf8(body.mid(10)));
        } else {
            QCOMPARE(r.body, body);
            // A POST without a body, such as addFriend, must not announce a content type.
            QCOMPARE(r.hasHeader("content-type"), !body.isEmpty());
        }
    }

    // A user code from the server is one path segment, whatever it holds.
    void userCodesStayOnePathSegment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sent"); // empty: refused before sending
        QTest::newRow("ordinary code, byte for byte") << u"VK-2a_b.c~"_s << u"VK-2a_b.c~"_s;
        // Sent as it is, friends/../../admin/users/1 under /api/mobile/ would resolve to
        // /api/admin/users/1. With the slashes as %2F the dots are just characters within one
        // segment.
        QTest::newRow("slash") << u"../../admin/users/1"_s << u"..%2F..%2Fadmin%2Fusers%2F1"_s;
        QTest::newRow("query and fragment") << u"A?x=1#f"_s << u"A%3Fx%3D1%23f"_s;
        // The percent sign is itself escaped to %25, so the server decodes %252F back to the text
        // "%2F" and not to a slash. The space becomes %20, because a plus in a path is a literal
        // plus.
        QTest::newRow("percent and space") << u"%2F b"_s << u"%252F%20b"_s;
        // Letters outside ASCII are escaped byte by byte from their UTF-8 form: Ş is C5 9E and Ç
        // is C3 87.
        QTest::newRow("non-ASCII") << u"ŞÇ"_s << u"%C5%9E%C3%87"_s;
        // Escaping cannot help here: a dot is an unreserved character, and its escaped form means
        // the same in a URL. The segment would still be read as "one level up", so the code is
        // refused.
        QTest::newRow("dot dot") << u".."_s << QString();
        QTest::newRow("dot") << u"."_s << QString();
        // An empty code would leave no segment at all and address friends/ itself.
        QTest::newRow("empty") << QString() << QString();
    }
    void userCodesStayOnePathSegment()
    {
        QFETCH(QString, code);
        QFETCH(QString, sent);
        // Six calls that put a code into their path. In the first one text follows the code, which
        // shows that a "?" or "#" inside it does not cut off /read.
        const QList<std::pair<QString, std::function<void(ApiFixture &)>>> calls{
            {u"chats/direct/%1/read"_s, [code](ApiFixture &f) { f.run(f.api->markDirectRead(code, 1)); }},
            {u"chats/direct/%1"_s, [code](ApiFixture &f) { f.run(f.api->directThread(code)); }},
            {u"friends/%1"_s, [code](ApiFixture &f) { f.run(f.api->addFriend(code)); }},
            {u"friends/%1"_s, [code](ApiFixture &f) { f.run(f.api->removeFriend(code)); }},
            {u"blocks/%1"_s, [code](ApiFixture &f) { f.run(f.api->block(code)); }},
            {u"blocks/%1"_s, [code](ApiFixture &f) { f.run(f.api->unblock(code)); }},
        };
        for (const auto &[path, call] : calls) {
            // A new fixture for each call keeps the request count and at(0) tied to that call.
            ApiFixture f;
            f.restoreSession();
            if (sent.isEmpty()) {
                try {
                    call(f);
                    QFAIL(qPrintable(path + u": sent"_s));
                } catch (const ApiException &e) {
                    QCOMPARE(e.message(), u"Geçersiz kullanıcı kodu."_s);
                }
                // The refusal comes before any traffic, a token refresh included.
                QVERIFY(f.server.requests.isEmpty());
                continue;
            }
            call(f);
            QCOMPARE(f.server.requests.size(), 1);
            // rawPath keeps the escapes; in a decoded path %2F and a real slash would look alike.
            // A single arg() call does not scan the text it has just inserted, so the %2F in sent
            // is not taken for another place marker.
            QCOMPARE(f.server.requests.at(0).rawPath, u"/api/mobile/"_s + path.arg(sent));
        }
    }

    void registerSendsTheFieldsAndReadsTheCode()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &) {
            return Scripted::json(200, R"({"success":true,"message":"Kayıt tamam","data":{"velkariCode":"NEW1"}})");
        };
        const auto result = f.run(f.api->registerAccount(u"Ada Lovelace"_s, std::nullopt, u"33"_s, u"K"_s, u"a@x.io"_s,
                                                         u"pw"_s, u"pw"_s, u""_s, std::nullopt, upload(u"ben.jpg"_s)));
        QCOMPARE(result.message, u"Kayıt tamam"_s);
        // The code is lifted out of its object: {"velkariCode":"NEW1"} arrives as the plain string
        // NEW1.
        QCOMPARE(result.data, std::optional<QString>(u"NEW1"_s));
        const auto parts = parseMultipart(f.server.requests.at(0));
        QCOMPARE(parts.at(0).body, "Ada Lovelace");
        QCOMPARE(parts.last().fileName, std::optional<QString>(u"ben.jpg"_s));
        QCOMPARE(parts.last().body, "PNGDATA");
    }

    void answersBecomeRecords()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &r) {
            if (r.path.endsWith(u"users/search"_s))
                return Scripted::ok(R"([{"id":1},{"Id":2},"junk"])");
            // The doubled backslashes put the JSON escape \/ on the wire, and hubUrl() has to
            // return plain slashes.
            if (r.path.endsWith(u"realtime/config"_s))
                return Scripted::ok("{\"hubUrl\":\"https:\\/\\/hub.example\\/hubs\\/chat\"}");
            if (r.path.endsWith(u"security-code/login"_s))
                return Scripted::json(200, R"({"success":true,"data":{"provider":"turnstile","siteKey":"k"}})");
            if (r.path.endsWith(u"me/nickname"_s))
                return Scripted::ok(R"({"id":7,"velkariCode":"VK7","nickname":"Yeni"})");
            return Scripted::ok();
        };
        f.restoreSession();
        // The entry "junk" is not an object, yet it still counts as a record: the list keeps the
        // length of the answer's array, and one odd entry does not fail the search.
        QCOMPARE(f.run(f.api->searchUsers(u"a"_s)).size(), 3);
        QCOMPARE(f.run(f.api->realtimeConfig()).hubUrl(), u"https://hub.example/hubs/chat"_s);
        QVERIFY(f.run(f.api->securityCode(u"login"_s)).data->needsBotToken());
        const AppUser updated = f.run(f.api->updateNickname(u"Yeni"_s));
        QCOMPARE(updated.nickname(), std::optional<QString>(u"Yeni"_s));
        // The answered record replaces the current user in memory and in the store, so a later
        // loadSession() finds the new nickname as well.
        QCOMPARE(f.api->currentUser()->nickname(), std::optional<QString>(u"Yeni"_s));
        const QJsonObject stored = QJsonDocument::fromJson(f.store->get(sessionKeys::user)->toUtf8()).object();
        QCOMPARE(stored.value("nickname"_L1).toString(), u"Yeni"_s);
    }

    void signedOutOperationsNeverCarryToken()
    {
        ApiFixture f;
        // Without a token to begin with, the missing header would prove nothing.
        f.restoreSession();
        f.run(f.api->login(u"a"_s, u"b"_s, u""_s));
        f.run(f.api->forgotPassword(u"a"_s, u""_s));
        f.run(f.api->resetPassword(u"t"_s, u"p"_s, u"p"_s, u""_s));
        f.run(f.api->resendVerification(u"a"_s, u""_s));
        f.run(f.api->registerAccount(u"n"_s, std::nullopt, u"1"_s, u"g"_s, u"e"_s, u"p"_s, u"p"_s, u""_s, std::nullopt, upload()));
        // Five calls and five requests: none of them set off a token refresh.
        QCOMPARE(f.server.requests.size(), 5);
        for (const Recorded &r : f.server.requests)
            QVERIFY2(!r.hasHeader("authorization"), qPrintable(r.path));
    }

    void signedOut401IsNotRetried()
    {
        ApiFixture f;
        f.server.script = [](const Recorded &) { return Scripted::json(401, R"({"success":false,"message":"Kod yanlış."})"); };
        f.restoreSession();
        try {
            f.run(f.api->forgotPassword(u"a"_s, u"1"_s));
            QFAIL("expected an ApiException");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), u"Kod yanlış."_s);
        }
        // For a signed-out operation a 401 is an answer about its input, here a wrong code.
        // Although a session with a refresh token exists, there is neither a refresh, which would
        // be a second request, nor a resend, which would be a third.
        QCOMPARE(f.server.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ApiOperationsTest)
#include "test_api_operations.moc"
