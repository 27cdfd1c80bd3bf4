// URL resolution, cookie merging, envelope decoding and sealing, without a server.
#include <QJsonDocument>
#include <QTest>

#include "api/answer_tree.h"
#include "api/api_request.h"
#include "api/cookie_header.h"
#include "api/credential_sealer.h"
#include "api/envelope.h"
#include "models/api_exception.h"
#include "models/chat_dashboard.h"

using namespace velkari;
using namespace Qt::StringLiterals;

// Runs as a Qt Test class in which a slot whose name ends in _data fills a table and the slot of
// the same name then runs once per row, fetching its columns by name. Slots without such a table
// hold their cases in the body. Every slot builds its own inputs, so nothing is shared between
// them and their order doesn't matter. Refusals are part of the contract here: the tests pin which
// exception or empty result comes back, not just that the call fails.
class ApiUnitsTest : public QObject {
    Q_OBJECT
private slots:
    void resolveUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("expected");
        const QString base = u"https://chat.example/app/api/mobile/"_s;
        QTest::newRow("relative") << "chats" << Query{} << base + u"chats"_s;
        // A leading slash does not jump to the host root, as ordinary URL resolution would: the
        // result still lies under /app/api/mobile/.
        QTest::newRow("leading slash") << "/chats" << Query{} << base + u"chats"_s;
        // An absolute address keeps its own scheme and host and gets no API prefix; only the space
        // is encoded.
        QTest::newRow("absolute unchanged")
            << "http://cdn.example/a b.png" << Query{} << "http://cdn.example/a%20b.png";
        // An invalid QVariant means the parameter is absent, so beforeId disappears entirely
        // instead of being sent as an empty value.
        QTest::newRow("none left out, integer decimal")
            << "chats/direct/AB1" << Query{{u"beforeId"_s, QVariant()}, {u"take"_s, 50}}
            << base + u"chats/direct/AB1?take=50"_s;
        // Values follow form rules: a space becomes +, & and = are escaped so they can't split the
        // parameter, and ş is sent as its UTF-8 bytes C5 9F.
        QTest::newRow("form encoding") << "users/search" << Query{{u"q"_s, u"ali veli&x=ş"_s}}
                                       << base + u"users/search?q=ali+veli%26x%3D%C5%9F"_s;
        QTest::newRow("flag") << "x" << Query{{u"on"_s, true}} << base + u"x?on=true"_s;
        // A parameter already in the path is overridden where it stands, so take=5 becomes take=50
        // in second place, while the new b goes to the end.
        QTest::newRow("merges own query")
            << "x?a=1&take=5" << Query{{u"take"_s, 50}, {u"b"_s, u"2"_s}} << base + u"x?a=1&take=50&b=2"_s;
    }
    void resolveUrl()
    {
        QFETCH(QString, path);
        QFETCH(Query, query);
        QFETCH(QString, expected);
        // FullyEncoded matters because the default QUrl text form decodes some escapes for
        // display, which would hide an encoding mistake.
        QCOMPARE(resolveApiUrl(QUrl(u"https://chat.example/app/"_s), path, query).toString(QUrl::FullyEncoded),
                 expected);
    }

    void origins_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("same");
        // Host case is ignored, and an explicit 443 equals the port that https implies.
        QTest::newRow("same, default port") << "https://Chat.Example:443/x" << true;
        QTest::newRow("other host") << "https://cdn.example/x" << false;
        QTest::newRow("other port") << "https://chat.example:8443/x" << false;
        QTest::newRow("other scheme") << "http://chat.example/x" << false;
        // A relative address has no scheme or host of its own and counts as a different origin; it
        // is not resolved first.
        QTest::newRow("relative") << "/x" << false;
    }
    void origins()
    {
        QFETCH(QString, url);
        QFETCH(bool, same);
        QCOMPARE(sameOrigin(QUrl(url), QUrl(u"https://chat.example/"_s)), same);
    }

    void redirects_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("hop");
        QTest::addColumn<QString>("target"); // empty: not followed
        // Holds a QNetworkReply error code as an int. It is compared only when redirectTarget
        // throws, so the 0 in followed rows is just a filler.
        QTest::addColumn<int>("error");
        const QString https = u"https://chat.example/api/mobile/files/1"_s;
        // Resolved against the directory of the current address: from /api/mobile/files/ the ..
        // leads to /api/mobile/, then x/2 is appended.
        QTest::newRow("relative") << QByteArray("GET") << https << QByteArray("../x/2") << 0
                                  << u"https://chat.example/api/mobile/x/2"_s << 0;
        // hop counts the redirects already followed, starting at zero, so 4 is the fifth and last
        // one allowed and 5 is refused.
        QTest::newRow("fifth hop followed") << QByteArray("GET") << https << QByteArray("https://cdn.example/f") << 4
                                            << u"https://cdn.example/f"_s << 0;
        QTest::newRow("http to https") << QByteArray("GET") << u"http://chat.example/a"_s
                                       << QByteArray("https://chat.example/a") << 0 << u"https://chat.example/a"_s << 0;
        QTest::newRow("sixth hop") << QByteArray("GET") << https << QByteArray("/y") << 5 << QString()
                                   << int(QNetworkReply::TooManyRedirectsError);
        QTest::newRow("https to http") << QByteArray("GET") << https << QByteArray("http://chat.example/a") << 0
                                       << QString() << int(QNetworkReply::InsecureRedirectError);
        QTest::newRow("no Location") << QByteArray("GET") << https << QByteArray() << 0 << QString()
                                     << int(QNetworkReply::ProtocolFailure);
        // Starts from http, so the refusal comes from the target's scheme and not from leaving
        // https.
        QTest::newRow("file scheme") << QByteArray("GET") << u"http://chat.example/a"_s
                                     << QByteArray("file:///etc/passwd") << 0 << QString()
                                     << int(QNetworkReply::ProtocolFailure);
        // The location and hop would be fine for a GET, which leaves the method as the only reason
        // to refuse.
        QTest::newRow("POST") << QByteArray("POST") << https << QByteArray("/y") << 0 << QString()
                              << int(QNetworkReply::ProtocolFailure);
    }
    void redirects()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, from);
        QFETCH(QByteArray, location);
        QFETCH(int, hop);
        QFETCH(QString, target);
        QFETCH(int, error);
        try {
            const QUrl next = redirectTarget(method, QUrl(from), location, hop);
            // Rows that expect a refusal have an empty target, so a URL returned for one of them
            // fails here.
            QCOMPARE(next.toString(), target);
        } catch (const TransportException &e) {
            QVERIFY2(target.isEmpty(), qPrintable(e.message()));
            QCOMPARE(int(e.networkError()), error);
        }
    }

    void cookies_data()
    {
        QTest::addColumn<QString>("current"); // "-" = none
        QTest::addColumn<QByteArrayList>("setCookie");
        QTest::addColumn<QString>("expected"); // "-" = unchanged (none)
        // A comma separates cookies only where a new name=value follows. The one after Wed belongs
        // to the date, while the one before b=2 starts the second cookie.
        QTest::newRow("expires comma keeps two cookies")
            << "-" << QByteArrayList{"a=1; Path=/; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly,b=2; Max-Age=60"}
            << "a=1; b=2";
        QTest::newRow("replacement in place") << "a=1; b=2; c=3" << QByteArrayList{"b=9; Path=/"} << "a=1; b=9; c=3";
        QTest::newRow("newline-joined headers") << "a=1" << QByteArrayList{"b=2\nc=3; Secure"} << "a=1; b=2; c=3";
        // Max-Age=0 does not remove the name; the cookie stays in the header with an empty value.
        QTest::newRow("deleted cookie stays empty") << "a=1" << QByteArrayList{"a=; Max-Age=0"} << "a=";
        // Only the first = divides name from value, so the value here is x=y.
        QTest::newRow("value with equals") << "-" << QByteArrayList{"t=x=y; Path=/"} << "t=x=y";
        // Pieces without a name or without = are dropped from both the stored header and the new
        // one, leaving a=1.
        QTest::newRow("malformed pieces skipped") << "=x; a=1" << QByteArrayList{"novalue; Path=/,=y"} << "a=1";
        // With nothing to merge the result is nullopt, which tells the caller to keep a=1. The row
        // above differs: its header has content, so a rebuilt value is returned.
        QTest::newRow("empty header") << "a=1" << QByteArrayList{""} << "-";
    }
    void cookies()
    {
        QFETCH(QString, current);
        QFETCH(QByteArrayList, setCookie);
        QFETCH(QString, expected);
        const auto merged
            = mergeSetCookies(current == u"-"_s ? std::nullopt : std::optional<QString>(current), setCookie);
        QCOMPARE(merged.value_or(u"-"_s), expected);
    }

    void envelope_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // For rows that throw, this is the text expected in the exception.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("throws");
        QTest::newRow("success with message")
            << R"({"success":true,"message":"Kaydedildi","data":1})" << 200 << "Kaydedildi" << false;
        QTest::newRow("no message") << R"({"data":1})" << 200 << "Tamam" << false;
        QTest::newRow("success false") << R"({"success":false})" << 200 << "Islem tamamlanamadi." << true;
        // The text "false" counts as a failure just like the boolean, even with status 200.
        QTest::newRow("success as text") << R"({"success":"false","message":"Hayır"})" << 200 << "Hayır" << true;
        QTest::newRow("500 Turkish message")
            << R"({"message":"Sunucuda bir hata oluştu."})" << 500 << "Sunucuda bir hata oluştu." << true;
        // With an error status a body that isn't JSON still gives an ApiException, with a fallback
        // message naming the status.
        QTest::newRow("500 HTML") << "<html><body>Oops</body></html>" << 500 << "Sunucu 500 hatasi dondu." << true;
        // The HTTP status outweighs the success flag, yet the message is still the default for
        // success.
        QTest::newRow("400 success true still fails") << R"({"success":true})" << 400 << "Tamam" << true;
        QTest::newRow("list body") << "[1,2]" << 200 << "Tamam" << false;
    }
    void envelope()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, throws);
        try {
            const auto result = decodeEnvelope(body, status);
            QVERIFY(!throws);
            QCOMPARE(result.message, message);
        } catch (const ApiException &e) {
            QVERIFY(throws);
            QCOMPARE(e.message(), message);
            // The status is carried along even when it is 200 and only the body reported failure.
            QCOMPARE(e.statusCode(), std::optional<int>(status));
        }
    }

    void nonJsonSuccessIsAFormatError()
    {
        // Unlike the 500 HTML row above, a success status promises JSON, so an unreadable body
        // raises a different exception type.
        QVERIFY_THROWS_EXCEPTION(ResponseFormatException, decodeEnvelope(u"<html/>"_s, 200));
    }

    // The dashboard is read from the answer's bytes; what comes out, and how
    // it fails, is what the general path gives for the same answer.
    void dashboardAnswerAgreesWithTheGeneralPath_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        // True when answerTree yields a tree that successData accepts. Rows with false must still
        // end in the same outcome on both paths.
        QTest::addColumn<bool>("readFromBytes");
        // Mixes key casing (id and Id), an escaped ı and a total given as text, so both paths have
        // to treat these variations alike.
        const QByteArray dashboard = R"({"success":true,"message":"Tamam","data":{"contacts":[{"id":1,"name":"Şule",)"
                                     R"("unread":2},{"Id":2,"Name":"Kullan\u0131c\u0131"}],"groups":[{"id":5,)"
                                     R"("name":"G"}],"invitations":[],"unreadTotal":"2"}})";
        QTest::newRow("UTF-8 success") << dashboard << QByteArray("application/json; charset=utf-8") << 200 << true;
        QTest::newRow("no character set") << dashboard << QByteArray("application/json") << 200 << true;
        QTest::newRow("success without data") << QByteArray(R"({"success":true})") << QByteArray() << 200 << true;
        QTest::newRow("not an object") << QByteArray("[1,2]") << QByteArray() << 200 << true;
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Oturum yok."})") << QByteArray() << 200
                                 << false;
        QTest::newRow("server error") << QByteArray(R"({"message":"Hata."})") << QByteArray() << 500 << false;
        QTest::newRow("not JSON") << QByteArray("<html/>") << QByteArray() << 200 << false;
        QTest::newRow("empty body") << QByteArray("  ") << QByteArray() << 200 << false;
        // The byte FE is ş in ISO-8859-9 but never valid in UTF-8, so this body can't be read as
        // UTF-8 bytes.
        QTest::newRow("another character set") << QByteArray("{\"data\":{\"contacts\":[{\"name\":\"\xfe\"}]}}")
                                               << QByteArray("application/json; charset=ISO-8859-9") << 200 << false;
        // C3 opens a two-byte UTF-8 sequence, but the closing quote follows instead of a
        // continuation byte.
        QTest::newRow("broken UTF-8 in a name")
            << QByteArray("{\"data\":{\"contacts\":[{\"name\":\"a\xc3\"}]}}") << QByteArray() << 200 << false;
    }
    void dashboardAnswerAgreesWithTheGeneralPath()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(bool, readFromBytes);
        // has_value comes first because dereferencing an empty optional is undefined.
        QCOMPARE(answerTree(body, contentType, status).has_value()
                     && successData(*answerTree(body, contentType, status)),
                 readFromBytes);
        // The outcome as text: the record's JSON, or the failure's kind and message.
        const auto outcome = [&](auto decode) -> QString {
            try {
                return QString::fromUtf8(QJsonDocument(decode().toJson()).toJson());
            } catch (const ApiException &e) {
                return u"refused: "_s + e.message();
            } catch (const ResponseFormatException &e) {
                return u"unreadable: "_s + e.message();
            }
        };
        const QString general = outcome([&] {
            // An answer without data is decoded from a null JSON value, so a missing dashboard
            // still has a defined result to compare.
            return ChatDashboard::fromJson(decodeAnswer(body, contentType, status).data.value_or(QJsonValue()));
        });
        QCOMPARE(outcome([&] { return decodeRecordAnswer<ChatDashboard>(body, contentType, status); }), general);
    }

    void bodyCharset()
    {
        QCOMPARE(decodeBody(QByteArray("\xfe"), "text/plain; charset=ISO-8859-9"), u"ş"_s);
        QCOMPARE(decodeBody(u"ş"_s.toUtf8(), "application/json"), u"ş"_s);
        // An unknown character set name falls back to UTF-8 instead of failing.
        QCOMPARE(decodeBody(u"ş"_s.toUtf8(), "application/json; charset=no-such-set"), u"ş"_s);
    }

    void sealing()
    {
        const CredentialSealer sealer(QByteArray(32, 'a'));
        const QString sealed = sealer.seal(u"token-ş"_s);
        QVERIFY(CredentialSealer::isSealed(sealed));
        QVERIFY(!sealed.contains(u"token"_s));
        QVERIFY(sealer.seal(u"token-ş"_s) != sealed); // fresh nonce each time
        QCOMPARE(sealer.open(sealed), std::optional<QString>(u"token-ş"_s));
        // A wrong key, a truncated text, undecodable content and unsealed text all give an empty
        // optional; open reports them without throwing.
        QVERIFY(!CredentialSealer(QByteArray(32, 'b')).open(sealed));
        QVERIFY(!sealer.open(sealed.left(sealed.size() - 4)));
        QVERIFY(!sealer.open(u"sealed:v1:!!notbase64"_s));
        QVERIFY(!sealer.open(u"plain"_s));
        // A key of the wrong length is rejected on construction, before anything can be sealed
        // with it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CredentialSealer(QByteArray(5, 'a')));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ApiUnitsTest)
#include "test_api_units.moc"
