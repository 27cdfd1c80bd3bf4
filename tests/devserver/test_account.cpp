// Session and account endpoints over real HTTP: challenges bound to the client's
// cookie, sign-in failures, registration with e-mail confirmation, token expiry and
// rotation, recovery, profile changes, bot-check mode, malformed input.
// Case tables here read best one case per line, so the formatter leaves this file alone.
// clang-format off
#include "rest_client.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velkari::devserver;
using namespace velkari::devserver::test;

namespace {
// The default confirmation in registration() spells this same literal out by hand, so both must
// change together. Otherwise its default form fails with differing passwords.
const QString kPassword = QStringLiteral("parola-1234");

// Builds a registration form that is complete by default, so a test overrides just the field it
// wants refused. The Password part is fixed to kPassword; a mismatch is made through the confirm
// argument.
QList<Part> registration(const QString &email, const QString &code, const QString &age = QStringLiteral("25"),
                         const QString &confirm = QStringLiteral("parola-1234"), const QByteArray &photo = tinyPng())
{
    // The plain literals go out as the source file's own bytes, so this file has to stay UTF-8 for
    // the Turkish gender value to match what the profile returns after login.
    QList<Part> parts{{QStringLiteral("Name"), "Deniz Ak"},
                      {QStringLiteral("Age"), age.toUtf8()},
                      {QStringLiteral("Gender"), "Kadın"},
                      {QStringLiteral("Email"), email.toUtf8()},
                      {QStringLiteral("Password"), kPassword.toUtf8()},
                      {QStringLiteral("ConfirmPassword"), confirm.toUtf8()},
                      {QStringLiteral("SecurityCode"), code.toUtf8()}};
    // Tests for null rather than empty: a default-constructed QByteArray leaves the photo part out
    // altogether, while an empty but non-null one would still be sent as a file part. The file
    // name is what makes it a file part.
    if (!photo.isNull())
        parts.append({QStringLiteral("ProfilePhoto"), photo, QStringLiteral("ben.png")});
    return parts;
}
} // namespace

// The test functions share one server unless they need other options, so the accounts they make
// pile up in it. Each function and data row therefore uses its own e-mail address or a user from
// signUp().
class TestAccount : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first: the server is gone before the temporary
    // directory is removed.
    std::unique_ptr<ServerFixture> m_fx;

private slots:
    // Qt Test runs this once before the other slots, and a failure here skips them, so they can
    // use m_fx without checking it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Long enough that slow password hashing on a loaded machine never
        // outlives a token between two steps; the expiry test has its own server.
        DevServer::Options o;
        // Ten minutes, against the five seconds that tokensExpireAndRotate() sets on its own
        // server.
        o.accessTtlSeconds = 600;
        m_fx = std::make_unique<ServerFixture>(m_dir.path(), o);
    }

    // Supplies the rows for the slot of the same name without the suffix; Qt Test runs that slot
    // once for each row. The purposes double as row names.
    void challengeSetsCookieAndKnowsPurposes_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<int>("status");
        for (const char *p : {"login", "register", "forgot-password", "reset-password", "resend-verification"})
            QTest::newRow(p) << QString::fromLatin1(p) << 200;
        // A purpose outside the accepted set is refused with 400 instead of being given a code
        // nobody could use.
        QTest::newRow("unknown") << QStringLiteral("admin") << 400;
        QTest::newRow("sql-like") << QStringLiteral("login' OR '1'='1") << 400;
    }
    void challengeSetsCookieAndKnowsPurposes()
    {
        QFETCH(QString, purpose);
        QFETCH(int, status);
        // A new client holds no cookie yet, so the server has to hand one out with this first
        // answer.
        RestClient c(m_fx->server->baseUrl());
        const Response r = c.get(QStringLiteral("security-code/") + purpose);
        QCOMPARE(r.status, status);
        // Checked before the status is looked at: the cookie is set on a refused purpose too, not
        // just along with a code.
        QVERIFY(r.header("set-cookie").startsWith("velkari_client="));
        if (status == 200) {
            // In this mode the challenge carries the six-character code itself and names no
            // provider. botCheckMode() checks the opposite shape.
            QCOMPARE(r.object().value(QStringLiteral("code")).toString().size(), 6);
            QVERIFY(!r.object().contains(QStringLiteral("provider")));
        } else {
            QCOMPARE(r.success(), false);
        }
    }

    void loginFailures_data()
    {
        // The scenario column is what loginFailures() branches on; the row name is just a label
        // and may differ, as with "code used twice" and "reused". Plain literals are stored as
        // QString, so the text columns must be declared with that type.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A wrong code, another client's code and a spent code share one status and text, so the
        // answer does not tell which it was. An empty code is reported separately.
        QTest::newRow("wrong code") << "wrong code" << 400 << "Güvenlik kodu hatalı veya süresi dolmuş. Yeni kod al.";
        QTest::newRow("empty code") << "empty code" << 400 << "Güvenlik kodu gerekli.";
        QTest::newRow("code of another client") << "other cookie" << 400 << "Güvenlik kodu hatalı veya süresi dolmuş. Yeni kod al.";
        QTest::newRow("code used twice") << "reused" << 400 << "Güvenlik kodu hatalı veya süresi dolmuş. Yeni kod al.";
        // Wrong password and unknown address must stay word for word the same, or the login form
        // would reveal which addresses have accounts.
        QTest::newRow("wrong password") << "wrong password" << 401 << "E-posta veya şifre hatalı.";
        QTest::newRow("unknown e-mail, sql-like") << "sql email" << 401 << "E-posta veya şifre hatalı.";
        QTest::newRow("banned") << "banned" << 403 << "Hesabın askıya alındı.";
    }
    void loginFailures()
    {
        QFETCH(QString, scenario);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Static, so it keeps counting across the rows: they use login1 to login7 and do not
        // collide on the shared server.
        static int n = 0;
        const QString email = QStringLiteral("login%1@example.test").arg(++n);
        const auto user = m_fx->server->createUser(email, kPassword, QStringLiteral("Login"));
        RestClient c(m_fx->server->baseUrl());
        // Fetching the code also gives the client its cookie, and the server ties the two
        // together. The scenarios below start from this valid pair and spoil one thing.
        QString code = c.challenge(QStringLiteral("login")).value(QStringLiteral("code")).toString();
        QString password = kPassword;
        QString address = email;
        // The wrong code is AAAAAA, or BBBBBB in the rare case that the real code is AAAAAA, so it
        // can never match by chance. Replacing the cookie after the challenge leaves a genuine
        // code that belongs to a different client. A scenario matching no branch here or below
        // would simply log in and fail the status check.
        if (scenario == QLatin1String("wrong code"))
            code = code == QLatin1String("AAAAAA") ? QStringLiteral("BBBBBB") : QStringLiteral("AAAAAA");
        else if (scenario == QLatin1String("empty code"))
            code.clear();
        else if (scenario == QLatin1String("other cookie"))
            c.cookie = "velkari_client=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
        else if (scenario == QLatin1String("wrong password"))
            password = QStringLiteral("yanlis-parola");
        else if (scenario == QLatin1String("sql email"))
            address = QStringLiteral("' OR 1=1 --");
        else if (scenario == QLatin1String("banned"))
            banViaAdmin(user.id);
        // Built after the scenario has made its change, because the object copies the values at
        // this point.
        const QJsonObject body{{QStringLiteral("email"), address},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("securityCode"), code}};
        // The first login must succeed and use up the code, so that the second, identical request
        // fails for the reuse alone.
        if (scenario == QLatin1String("reused"))
            QCOMPARE(c.post(QStringLiteral("auth/login"), body).status, 200);
        // Posts directly instead of calling login(), which would fetch a fresh code and hide the
        // code scenarios.
        const Response r = c.post(QStringLiteral("auth/login"), body);
        QCOMPARE(r.status, status);
        QCOMPARE(r.success(), false);
        QCOMPARE(r.message(), message);
    }

    void registrationNeedsConfirmation()
    {
        RestClient c(m_fx->server->baseUrl());
        // Mixed case on purpose: the outbox and the profile are checked below under the lower-case
        // form, which shows that the server normalises the address.
        const QString email = QStringLiteral("Deniz@Example.test");
        Response r = c.postForm(QStringLiteral("auth/register"),
                                registration(email, c.challenge(QStringLiteral("register")).value(QStringLiteral("code")).toString()));
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value(QStringLiteral("velkariCode")).toString().startsWith(QLatin1String("VK")));

        // The password is right, yet an unconfirmed account gets 403 with its own text, not the
        // 401 used for bad credentials.
        r = c.login(email, kPassword);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.message(), QStringLiteral("E-posta adresin henüz doğrulanmadı. Gelen kutunu kontrol et."));

        // The token is read from the server's outbox, standing in for opening the mail. Both the
        // address and the kind of mail have to match.
        const auto token = m_fx->server->latestOutboxToken(QStringLiteral("deniz@example.test"), QStringLiteral("confirm-email"));
        QVERIFY(token);
        // Percent-encoded because the token travels in a query string, where characters such as +
        // or & would change its meaning.
        r = c.get(QStringLiteral("auth/confirm-email?token=") + QString::fromLatin1(QUrl::toPercentEncoding(*token)));
        QCOMPARE(r.status, 200);
        QCOMPARE(c.get(QStringLiteral("auth/confirm-email?token=") + *token).status, 400);  // single use

        r = c.login(email, kPassword);
        QCOMPARE(r.status, 200);
        // Uses the user object the client kept from the login just above, so these checks cover
        // the login answer rather than a separate profile request.
        QCOMPARE(c.user.value(QStringLiteral("email")).toString(), QStringLiteral("deniz@example.test"));
        QCOMPARE(c.user.value(QStringLiteral("gender")).toString(), QStringLiteral("Kadın"));
        QVERIFY(c.user.value(QStringLiteral("photoUrl")).toString().endsWith(QLatin1String("/photo")));
        // The photo address is followed exactly as the server gave it, and the bytes must come
        // back unchanged from the upload.
        const Response photo = c.download(c.user.value(QStringLiteral("photoUrl")).toString());
        QCOMPARE(photo.status, 200);
        QCOMPARE(photo.body, tinyPng());

        // The same address again is a duplicate.
        r = c.postForm(QStringLiteral("auth/register"),
                       registration(email, c.challenge(QStringLiteral("register")).value(QStringLiteral("code")).toString()));
        // A conflict, 409, and not the 400 of a validation error: the form itself is valid and
        // carries a fresh code.
        QCOMPARE(r.status, 409);
    }

    void registrationValidation_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<QString>("message");
        // One below the lower limit of 13. A word in place of a number gets the same range message
        // instead of a separate parse error.
        QTest::newRow("age 12") << "12" << kPassword << tinyPng() << "Yaş 13 ile 120 arasında olmalı.";
        QTest::newRow("age word") << "yirmi" << kPassword << tinyPng() << "Yaş 13 ile 120 arasında olmalı.";
        // The confirmation differs by just a trailing space, which pins down that passwords are
        // compared without trimming.
        QTest::newRow("passwords differ") << "30" << kPassword + QLatin1Char(' ') << tinyPng() << "Şifreler aynı değil.";
        // The null array makes registration() leave the part out, so this row tests a missing
        // photo and not an empty one.
        QTest::newRow("no photo") << "30" << kPassword << QByteArray() << "Profil fotoğrafı gerekli.";
        // The part is still named ben.png, so the refusal has to come from the content and not
        // from the file extension.
        QTest::newRow("photo not a picture") << "30" << kPassword << QByteArray("<?php echo 1; ?>")
                                             << "Yüklenen dosya bir resim olmalı (PNG, JPEG, GIF, WebP veya BMP).";
    }
    void registrationValidation()
    {
        QFETCH(QString, age);
        QFETCH(QString, confirm);
        QFETCH(QByteArray, photo);
        QFETCH(QString, message);
        RestClient c(m_fx->server->baseUrl());
        const QString email = QStringLiteral("invalid.%1@example.test").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const Response r = c.postForm(QStringLiteral("auth/register"),
                                      registration(email, c.challenge(QStringLiteral("register")).value(QStringLiteral("code")).toString(),
                                                   age, confirm, photo));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.message(), message);
        // A refused registration must not have sent a mail either; the unique address makes sure
        // that no other row's mail is found here.
        QVERIFY(!m_fx->server->latestOutboxToken(email));
    }

    // Follows one session through expiry, refresh, a repeated refresh and logout, on a server of
    // its own because the short token lifetime would disturb the other tests.
    void tokensExpireAndRotate()
    {
        QTemporaryDir dir;
        DevServer::Options o;
        // Short enough to wait out, but signing up and the first request below must finish within
        // these five seconds.
        o.accessTtlSeconds = 5;
        ServerFixture fx(dir.path(), o);
        auto s = fx.signUp(QStringLiteral("Rota"));
        RestClient &c = *s.client;
        QCOMPARE(c.get(QStringLiteral("me")).status, 200);
        // Both old values are kept because the client's token is overwritten later: they are
        // compared with the new pair, and the old refresh token is sent twice.
        const QString oldAccess = c.token;
        const QString oldRefresh = c.refreshToken;

        // Waits half a second past the lifetime. qWait keeps the event loop running, which the
        // in-process server needs; a plain sleep would stall it.
        QTest::qWait(5500);  // the test server's access tokens live 5 seconds
        Response r = c.get(QStringLiteral("me"));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.message(), QStringLiteral("Oturumun süresi doldu. Lütfen tekrar giriş yap."));

        // The refresh is sent without the expired access token, showing that the refresh token is
        // enough by itself.
        c.token.clear();
        r = c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), oldRefresh}});
        QCOMPARE(r.status, 200);
        c.token = r.object().value(QStringLiteral("accessToken")).toString();
        const QString newRefresh = r.object().value(QStringLiteral("refreshToken")).toString();
        // Rotation has to replace both tokens, not merely extend the old ones.
        QVERIFY(c.token != oldAccess);
        QVERIFY(newRefresh != oldRefresh);
        QCOMPARE(c.get(QStringLiteral("me")).status, 200);

        // Two refreshes racing with one token both succeed (briefly), as a client may send them.
        r = c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), oldRefresh}});
        // The pair in this answer is deliberately not stored: the client goes on with the tokens
        // from the first refresh, and the logout below is done with those.
        QCOMPARE(r.status, 200);

        // The tolerance covers a token that was really issued and just rotated; an invented one is
        // refused.
        QCOMPARE(c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), QStringLiteral("made-up")}}).status, 401);

        QCOMPARE(c.post(QStringLiteral("auth/logout")).status, 200);
        QCOMPARE(c.get(QStringLiteral("me")).status, 401);
        // Logging out has to end the refresh token as well as the access token, or the client
        // could quietly start the session again.
        QCOMPARE(c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), newRefresh}}).status, 401);
    }

    // The counterpart of the racing refresh in tokensExpireAndRotate(): the same repeat that gets
    // 200 there must get 401 here, because of the strictRefresh option.
    void strictRefreshEndsTheSessionOnReuse()
    {
        QTemporaryDir dir;
        DevServer::Options o;
        o.strictRefresh = true;
        ServerFixture fx(dir.path(), o);
        auto s = fx.signUp(QStringLiteral("Sıkı"));
        RestClient &c = *s.client;
        const QString first = c.refreshToken;
        Response r = c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), first}});
        QCOMPARE(r.status, 200);
        const QString second = r.object().value(QStringLiteral("refreshToken")).toString();
        // The client switches to the new access token and proves that it works, so that the 401
        // after the reuse can be put down to the ended session.
        c.token = r.object().value(QStringLiteral("accessToken")).toString();
        QCOMPARE(c.get(QStringLiteral("me")).status, 200);

        // The rotated token again, at once: taken for theft, the whole session ends.
        r = c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), first}});
        QCOMPARE(r.status, 401);
        QCOMPARE(r.message(), QStringLiteral("Oturum yenilenemedi. Lütfen tekrar giriş yap."));
        // Neither the working access token nor the second refresh token, which has not been used
        // yet, outlives the reuse of the first.
        QCOMPARE(c.get(QStringLiteral("me")).status, 401);
        QCOMPARE(c.post(QStringLiteral("auth/refresh"), {{QStringLiteral("refreshToken"), second}}).status, 401);
    }

    void missingOrMalformedTokenIs401_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");
        // A missing token is told apart from an unknown one by its text. An unknown token reads
        // the same as an expired one, as tokensExpireAndRotate() shows.
        QTest::newRow("none") << QString() << "Oturum gerekli. Lütfen giriş yap.";
        QTest::newRow("unknown") << "abc" << "Oturumun süresi doldu. Lütfen tekrar giriş yap.";
        QTest::newRow("sql-like") << "' OR '1'='1" << "Oturumun süresi doldu. Lütfen tekrar giriş yap.";
    }
    void missingOrMalformedTokenIs401()
    {
        QFETCH(QString, token);
        QFETCH(QString, message);
        RestClient c(m_fx->server->baseUrl());
        c.token = token;
        // Includes the admin path: without a valid session the answer is 401 there too, so the
        // sign-in check comes before any question of role.
        for (const QString &path : {QStringLiteral("me"), QStringLiteral("chats"), QStringLiteral("admin")}) {
            const Response r = c.get(path);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.message(), message);
        }
    }

    void passwordRecovery()
    {
        const auto user = m_fx->server->createUser(QStringLiteral("unuttum@example.test"), kPassword, QStringLiteral("Unutkan"));
        Q_UNUSED(user);
        RestClient c(m_fx->server->baseUrl());
        // Every request needs a newly fetched code, since a code works once and belongs to this
        // client's cookie. Call it again for each post, with the purpose that matches the
        // endpoint.
        auto code = [&c](const char *purpose) {
            return c.challenge(QString::fromLatin1(purpose)).value(QStringLiteral("code")).toString();
        };
        // Unknown addresses get the same answer: nobody learns who has an account.
        const Response unknown = c.post(QStringLiteral("auth/forgot-password"),
                                        {{QStringLiteral("email"), QStringLiteral("yok@example.test")},
                                         {QStringLiteral("securityCode"), code("forgot-password")}});
        // The spaces and capitals must not matter: the mail is looked up below under the trimmed,
        // lower-case address.
        Response r = c.post(QStringLiteral("auth/forgot-password"),
                            {{QStringLiteral("email"), QStringLiteral(" UNUTTUM@example.test ")},
                             {QStringLiteral("securityCode"), code("forgot-password")}});
        QCOMPARE(r.status, 200);
        QCOMPARE(unknown.status, 200);
        // Compares the texts with each other and not with a fixed wording, because being identical
        // is the rule that counts.
        QCOMPARE(unknown.message(), r.message());
        const auto token = m_fx->server->latestOutboxToken(QStringLiteral("unuttum@example.test"), QStringLiteral("reset-password"));
        QVERIFY(token);

        // The confirmation is one digit short, so the first attempt fails while the token and the
        // code are good.
        QJsonObject reset{{QStringLiteral("token"), *token},
                          {QStringLiteral("password"), QStringLiteral("yeni-parola-99")},
                          {QStringLiteral("confirmPassword"), QStringLiteral("yeni-parola-9")},
                          {QStringLiteral("securityCode"), code("reset-password")}};
        QCOMPARE(c.post(QStringLiteral("auth/reset-password"), reset).status, 400);  // mismatch
        // The failed attempt must not have used up the token: the same one succeeds once the
        // confirmation is corrected and a new code is supplied.
        reset[QStringLiteral("confirmPassword")] = QStringLiteral("yeni-parola-99");
        reset[QStringLiteral("securityCode")] = code("reset-password");
        QCOMPARE(c.post(QStringLiteral("auth/reset-password"), reset).status, 200);
        // A fresh code again, so that the used token is the one thing wrong with the third
        // attempt.
        reset[QStringLiteral("securityCode")] = code("reset-password");
        QCOMPARE(c.post(QStringLiteral("auth/reset-password"), reset).status, 400);  // token used

        QCOMPARE(c.login(QStringLiteral("unuttum@example.test"), kPassword).status, 401);
        // Besides proving the new password, this leaves the client signed in, which the
        // change-password requests below depend on.
        QCOMPARE(c.login(QStringLiteral("unuttum@example.test"), QStringLiteral("yeni-parola-99")).status, 200);

        // kPassword has been replaced by the reset, so here it serves as the wrong current
        // password. The answer is 400 and not 401, as the session itself is still valid.
        r = c.post(QStringLiteral("auth/change-password"), {{QStringLiteral("currentPassword"), kPassword},
                                                            {QStringLiteral("newPassword"), QStringLiteral("ucuncu-parola")},
                                                            {QStringLiteral("confirmPassword"), QStringLiteral("ucuncu-parola")}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.message(), QStringLiteral("Mevcut şifre hatalı."));
        r = c.post(QStringLiteral("auth/change-password"), {{QStringLiteral("currentPassword"), QStringLiteral("yeni-parola-99")},
                                                            {QStringLiteral("newPassword"), QStringLiteral("ucuncu-parola")},
                                                            {QStringLiteral("confirmPassword"), QStringLiteral("ucuncu-parola")}});
        QCOMPARE(r.status, 200);
        QCOMPARE(c.get(QStringLiteral("me")).status, 200);  // this session survives the change
    }

    void profileChanges()
    {
        auto s = m_fx->signUp(QStringLiteral("Profil"));
        RestClient &c = *s.client;
        // The nickname is trimmed before it is stored, and the display name follows it.
        Response r = c.patch(QStringLiteral("me/nickname"), {{QStringLiteral("nickname"), QStringLiteral("  Pro  ")}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("nickname")).toString(), QStringLiteral("Pro"));
        QCOMPARE(r.object().value(QStringLiteral("displayName")).toString(), QStringLiteral("Pro"));
        // A nickname of 41 characters is refused, not cut short, and a number is refused, not
        // turned into text.
        QCOMPARE(c.patch(QStringLiteral("me/nickname"), {{QStringLiteral("nickname"), QString(41, QLatin1Char('x'))}}).status, 400);
        QCOMPARE(c.patch(QStringLiteral("me/nickname"), {{QStringLiteral("nickname"), 5}}).status, 400);

        // The picture name does not help; the content is what gets checked.
        r = c.postForm(QStringLiteral("me/photo"), {{QStringLiteral("File"), "not a picture", QStringLiteral("x.png")}});
        QCOMPARE(r.status, 400);
        // A file name with parent directories is no reason to refuse a real picture. The photo is
        // then fetched through the address in a fresh profile.
        r = c.postForm(QStringLiteral("me/photo"), {{QStringLiteral("File"), tinyPng(), QStringLiteral("../../x.png")}});
        QCOMPARE(r.status, 200);
        QCOMPARE(c.download(c.get(QStringLiteral("me")).object().value(QStringLiteral("photoUrl")).toString()).body, tinyPng());
        // PNG bytes under an .mp3 name: the extension alone does not make a ringtone.
        r = c.postForm(QStringLiteral("me/ringtone"), {{QStringLiteral("File"), tinyPng(), QStringLiteral("zil.mp3")}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.message(), QStringLiteral("Zil sesi bir ses dosyası olmalı."));

        QCOMPARE(c.post(QStringLiteral("notifications/device"), {{QStringLiteral("devicePlatform"), QStringLiteral("windows")},
                                                                 {QStringLiteral("deviceName"), QStringLiteral("Velkari Windows")},
                                                                 {QStringLiteral("notificationsEnabled"), true}})
                     .status,
                 200);
        // The client learns the hub address from this answer, so it must equal the one the running
        // server reports.
        r = c.get(QStringLiteral("realtime/config?clientPlatform=windows"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("hubUrl")).toString(), m_fx->server->hubUrl().toString());
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Three ways for a JSON body to be wrong: cut off in the middle, valid but not an object,
        // and an object whose e-mail is itself an object.
        QTest::newRow("broken json") << QByteArray("POST") << "auth/login" << QByteArray("application/json") << QByteArray("{\"email\":") << 400;
        QTest::newRow("json array") << QByteArray("POST") << "auth/login" << QByteArray("application/json") << QByteArray("[1,2]") << 400;
        QTest::newRow("wrong field type") << QByteArray("POST") << "auth/login" << QByteArray("application/json")
                                          << QByteArray("{\"email\":{\"$ne\":1},\"securityCode\":\"x\"}") << 400;
        // Registration takes a multipart form, so even well-formed JSON is refused there.
        QTest::newRow("register as json") << QByteArray("POST") << "auth/register" << QByteArray("application/json") << QByteArray("{}") << 400;
        QTest::newRow("unknown path") << QByteArray("GET") << "../../etc/passwd" << QByteArray() << QByteArray() << 404;
        // The path exists but not for PUT, hence 405 and not the 404 of an unknown path.
        QTest::newRow("wrong method") << QByteArray("PUT") << "auth/login" << QByteArray() << QByteArray() << 405;
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        RestClient c(m_fx->server->baseUrl());
        // Called for its cookie alone; the code is thrown away. The malformed request then comes
        // from a client the server already knows.
        c.challenge(QStringLiteral("login"));
        const Response r = c.raw(method, path, contentType, body);
        QCOMPARE(r.status, status);
        QCOMPARE(r.success(), false);
        // Every refusal here, 404 and 405 included, must be a JSON envelope with a text the client
        // can show.
        QVERIFY(!r.message().isEmpty());
    }

    // With a site key and token configured, the challenge describes an outside check and no longer
    // supplies a code, and the login expects botToken in place of securityCode.
    void botCheckMode()
    {
        QTemporaryDir dir;
        DevServer::Options o;
        o.botCheckSiteKey = QStringLiteral("0x4AAAA-site");
        o.botCheckToken = QStringLiteral("gecerli-token");
        ServerFixture fx(dir.path(), o);
        fx.server->createUser(QStringLiteral("bot@example.test"), kPassword, QStringLiteral("Bot"));
        RestClient c(fx.server->baseUrl());
        const QJsonObject challenge = c.challenge(QStringLiteral("login"));
        QCOMPARE(challenge.value(QStringLiteral("provider")).toString(), QStringLiteral("turnstile"));
        QCOMPARE(challenge.value(QStringLiteral("siteKey")).toString(), QStringLiteral("0x4AAAA-site"));
        QVERIFY(!challenge.contains(QStringLiteral("code")));
        QJsonObject body{{QStringLiteral("email"), QStringLiteral("bot@example.test")},
                         {QStringLiteral("password"), kPassword},
                         {QStringLiteral("botToken"), QStringLiteral("sahte")}};
        // One body goes through a wrong token, no token and the configured token in turn. The
        // first two have different messages, so a client can tell a failed check from a missing
        // one.
        QCOMPARE(c.post(QStringLiteral("auth/login"), body).message(), QStringLiteral("Turnstile doğrulaması başarısız."));
        body.remove(QStringLiteral("botToken"));
        QCOMPARE(c.post(QStringLiteral("auth/login"), body).message(), QStringLiteral("Turnstile token gerekli."));
        body[QStringLiteral("botToken")] = QStringLiteral("gecerli-token");
        QCOMPARE(c.post(QStringLiteral("auth/login"), body).status, 200);
    }

private:
    // Kept out of the private slots so that Qt Test does not run it as a test. It returns void
    // because the QCOMPARE macros leave the enclosing function with a plain return.
    void banViaAdmin(qint64 userId)
    {
        // Counts separately from the counter in loginFailures() and gives every call a new
        // administrator, as the shared server keeps the earlier ones.
        static int n = 0;
        const QString email = QStringLiteral("ban-admin%1@example.test").arg(++n);
        m_fx->server->createUser(email, kPassword, QStringLiteral("Yonetici"), {}, QStringLiteral("Admin"));
        RestClient admin(m_fx->server->baseUrl());
        QCOMPARE(admin.login(email, kPassword).status, 200);
        QCOMPARE(admin.post(QStringLiteral("admin/users/%1/ban").arg(userId), {{QStringLiteral("reason"), QString()}}).status, 200);
    }
};

// Runs without a GUI application, so no display is needed, but still has the event loop the
// network code relies on. The moc include has to follow the class because Q_OBJECT is used in a
// .cpp file.
QTEST_GUILESS_MAIN(TestAccount)
#include "test_account.moc"
