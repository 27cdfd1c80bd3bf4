// The sign-in tab's flows against the development server: the checks before
// a sign-in, what a failed sign-in leaves behind, bot-check challenges, and
// the four recovery flows with their cancelling.
#include "auth_fixture.h"
#include "login_panel_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

namespace {
// Runs the login panel's coroutine flows to their end against a live in-process server, then
// checks the snacks, the dialogs and the state they leave. LoginRig joins one server, controller
// and panel, and fill() types into that panel before loginFlow() is run. The recovery flows read
// their dialog answers from the queues in ScriptedPrompts, so the answers must be queued before
// the flow starts, and an empty queue means the user cancelled. Tests share only the two account
// constants, so accounts, challenges and mails from one test never reach another.
const QString kEmail = QStringLiteral("ada@velkari.test");
const QString kPassword = QStringLiteral("Gizli-sifre1");

// The fixture is declared before the panel state, so it is built first and destroyed last. The
// state holds plain pointers to the fixture's controller and prompts, and swapping the two members
// would leave those pointers dangling during destruction.
struct LoginRig {
    AuthFixture f;
    LoginPanelState state;

    explicit LoginRig(const QString &botToken = {})
        : f(botToken)
    {
        // An account made directly on the server can sign in at once. One that comes from the
        // registration form has to confirm its e-mail first.
        f.server->createUser(kEmail, kPassword, QStringLiteral("Ada"));
        // Controller and prompts go in before componentComplete(), because the first challenge
        // load already needs the client and a place to report errors.
        state.setController(f.controller.get());
        state.setPrompts(&f.prompts);
        // As in a view: the first challenge is fetched once the panel is complete.
        state.componentComplete();
        // Spins the event loop until the load has ended. A failed load ends it too, so this says
        // nothing about having a challenge; firstChallengeIsLoadedOnCreation checks that
        // separately.
        QTRY_VERIFY_WITH_TIMEOUT(!state.security()->loading(), 10000);
    }

    // Replaces all three entries at once but leaves the bot token alone, which botCheckChallenge
    // relies on when it calls this between attempts.
    void fill(const QString &email, const QString &password, const QString &code)
    {
        state.setEmail(email);
        state.setPassword(password);
        state.security()->setCode(code);
    }
};
} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists. Every
// test, and every row, builds its own server, so a used code or a changed password has no effect
// on the next one.
class LoginPanelTest : public QObject {
    Q_OBJECT
private slots:
    void firstChallengeIsLoadedOnCreation()
    {
        LoginRig rig;
        QVERIFY(rig.state.security()->hasChallenge());
        QVERIFY(!rig.state.security()->needsBotToken());
        // Six characters also rules out the "-" that stands in when no code is there.
        QCOMPARE(rig.state.security()->codeText().size(), 6);
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    // The rows pin the order of the checks as well as their messages: e-mail and password come
    // first, the code second. Where both are missing, only the first message may appear.
    void checksBeforeSigningIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        const QString fields = QStringLiteral("E-posta ve şifre gerekli.");
        const QString code = QStringLiteral("Güvenlik kodu gerekli.");
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "" << fields;
        // Password and code are filled in here, so only the blank e-mail can cause the message. It
        // shows that an address of spaces counts as empty.
        QTest::newRow("e-mail of spaces") << "   " << kPassword << "CODE" << fields;
        QTest::newRow("no password, code missing too") << kEmail << ""
                                                       << "" << fields;
        QTest::newRow("code missing") << kEmail << kPassword << "" << code;
        QTest::newRow("code of spaces") << kEmail << kPassword << "   " << code;
        // Spaces may be a password: it is not trimmed, so the code check comes next.
        QTest::newRow("password of spaces") << kEmail << "   "
                                            << "" << code;
    }
    void checksBeforeSigningIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        LoginRig rig;
        const QString shown = rig.state.security()->codeText();
        rig.fill(email, password, code);
        // Created after the rig is set up and filled, so it counts only what loginFlow() itself
        // causes.
        QSignalSpy controllerChanges(rig.f.controller.get(), &VelkariController::changed);
        rig.f.run(rig.state.loginFlow());
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, expected);
        QVERIFY(rig.f.prompts.lastSnack().isError);
        // Nothing was sent: the controller never ran, the challenge is the same.
        QCOMPARE(controllerChanges.count(), 0);
        // A sign-in refused by the server brings a new code, so an unchanged one is a second sign
        // that the attempt stopped in the panel.
        QCOMPARE(rig.state.security()->codeText(), shown);
    }

    // Signs in with untidy input. The stored address equals kEmail without the spaces, and the
    // lower-case code is accepted although the panel shows it differently.
    void signInWithTheShownCode()
    {
        LoginRig rig;
        // The e-mail is trimmed; the code is typed in lower case with spaces around it.
        rig.fill(QStringLiteral("  ") + kEmail + QStringLiteral(" "), kPassword,
                 QStringLiteral(" ") + rig.state.security()->codeText().toLower() + QStringLiteral(" "));
        rig.f.run(rig.state.loginFlow());
        QVERIFY(rig.f.prompts.snacks.isEmpty());
        QVERIFY(rig.f.controller->signedIn());
        QCOMPARE(rig.f.controller->user()->email().value_or(QString()), kEmail);
    }

    // Each row spoils one thing only: a wrong password with the right code, or the right password
    // with a wrong code. The message therefore shows which of the two the server objected to.
    void failedSignInLoadsANewChallenge_data()
    {
        QTest::addColumn<bool>("rightCode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << true << "yanlis"
                                        << "E-posta veya şifre hatalı.";
        QTest::newRow("wrong code") << false << kPassword << "Güvenlik kodu hatalı veya süresi dolmuş. Yeni kod al.";
    }
    void failedSignInLoadsANewChallenge()
    {
        QFETCH(bool, rightCode);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        LoginRig rig;
        const QString first = rig.state.security()->codeText();
        // The wrong code is as long as a real one and not blank, so it gets past the panel's own
        // check and is refused by the server.
        rig.fill(kEmail, password, rightCode ? first : QStringLiteral("ZZZZZZ"));
        rig.f.run(rig.state.loginFlow());

        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, expected);
        QVERIFY(rig.f.prompts.lastSnack().isError);
        // The same text must be in the controller's error and in the snack, since other tests read
        // the reason from the controller alone.
        QCOMPARE(rig.f.controller->error().value_or(QString()), expected);
        QVERIFY(!rig.f.controller->busy());
        QVERIFY(!rig.f.controller->signedIn());
        // A new code is shown and the code field is empty; the rest stays as typed.
        QVERIFY(!rig.state.security()->loading());
        QVERIFY(rig.state.security()->code().isEmpty());
        QVERIFY(rig.state.security()->codeText() != first);
        QCOMPARE(rig.state.email(), kEmail);
        QCOMPARE(rig.state.password(), password);

        // The new code works.
        rig.fill(kEmail, kPassword, rig.state.security()->codeText());
        // Signing in again on the same panel proves that the failure left no busy flag or stale
        // challenge behind.
        rig.f.run(rig.state.loginFlow());
        QVERIFY(rig.f.controller->signedIn());
    }

    void challengeThatCannotBeLoaded()
    {
        LoginRig rig;
        const QString shown = rig.state.security()->codeText();
        SecurityPanelState &security = *rig.state.security();
        // A server nobody listens on: the previous challenge stays.
        VelkariApi dead(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                        std::make_shared<FixedKeySource>(QByteArray(32, 'k')),
                        QUrl(QStringLiteral("http://127.0.0.1:9/")));
        // Only the security part is pointed at the dead client; the controller keeps its working
        // one. The error still lands in the rig's prompts, because the panel passes its prompts on
        // to its security part.
        security.setApi(&dead);
        rig.f.run(security.load());
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene."));
        QVERIFY(rig.f.prompts.lastSnack().isError);
        QVERIFY(!security.loading());
        QCOMPARE(security.codeText(), shown);

        // Never loaded at all: "-" is shown and a code is still asked for.
        SecurityPanelState fresh(QStringLiteral("login"));
        // A security state used on its own has no panel to hand it a client and prompts, so both
        // are set here before load().
        fresh.setApi(&dead);
        fresh.setPrompts(&rig.f.prompts);
        rig.f.run(fresh.load());
        QVERIFY(!fresh.hasChallenge());
        QCOMPARE(fresh.codeText(), QStringLiteral("-"));
        // Without a challenge the kind of check is unknown, and the state falls back to asking for
        // a code instead of letting the form through.
        QCOMPARE(fresh.missingAnswer().value_or(QString()), QStringLiteral("Güvenlik kodu gerekli."));
    }

    // Walks one panel through a missing, a wrong and a right token. The same rig is used
    // throughout, so each step also depends on the panel recovering from the one before.
    void botCheckChallenge()
    {
        const QString token = QStringLiteral("bot-token-123");
        LoginRig rig(token);
        SecurityPanelState &security = *rig.state.security();
        QVERIFY(security.needsBotToken());
        // AuthFixture sets this site key whenever it is given a bot token; an empty token leaves
        // the server on codes.
        QCOMPARE(security.siteKeyText(), QStringLiteral("site-key-1"));
        QCOMPARE(security.codeText(), QStringLiteral("-"));

        // A code does not stand in for the token.
        rig.fill(kEmail, kPassword, QStringLiteral("ABCDEF"));
        rig.f.run(rig.state.loginFlow());
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("Turnstile token gerekli."));

        // A wrong token: the server's message; the token field keeps its text after the new challenge.
        security.setBotToken(QStringLiteral("yanlis"));
        rig.f.run(rig.state.loginFlow());
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("Turnstile doğrulaması başarısız."));
        // This differs from the code field, which is emptied after a failed sign-in.
        QCOMPARE(security.botToken(), QStringLiteral("yanlis"));
        QVERIFY(security.needsBotToken());

        // The right token with an empty code field signs in.
        rig.fill(kEmail, kPassword, QString());
        security.setBotToken(QStringLiteral(" ") + token + QStringLiteral(" "));
        rig.f.run(rig.state.loginFlow());
        QVERIFY(rig.f.controller->signedIn());
    }

    // Follows a password from the forgotten one to a sign-in with the new one. The mailed token
    // links the two flows, so the first must succeed before the second can be tried.
    void forgotAndResetPassword()
    {
        LoginRig rig;
        ScriptedPrompts &prompts = rig.f.prompts;
        // Answers the challenge dialogs automatically, so that only the e-mail and the reset form
        // have to be queued below.
        prompts.answerChallengesWith();
        prompts.textAnswers.enqueue(QStringLiteral("  ") + kEmail);
        rig.f.run(rig.state.forgotPasswordFlow());
        QCOMPARE(prompts.textTitles, QStringList{QStringLiteral("Şifre yenileme|E-posta")});
        QCOMPARE(prompts.forms.size(), 1);
        QCOMPARE(prompts.forms[0].title, QStringLiteral("Güvenlik doğrulaması"));
        QVERIFY(prompts.forms[0].highlight.startsWith(QStringLiteral("Kod: ")));
        QCOMPARE(prompts.forms[0].fields.size(), 1);
        QCOMPARE(prompts.forms[0].fields[0].label, QStringLiteral("Güvenlik kodu"));
        QCOMPARE(prompts.forms[0].acceptLabel, QStringLiteral("Devam"));
        QCOMPARE(prompts.snacks.size(), 1);
        QVERIFY(!prompts.lastSnack().isError);
        QVERIFY(prompts.lastSnack().message.contains(QStringLiteral("şifre yenileme e-postası")));
        // The mail is found under the plain address although the dialog was answered with leading
        // spaces, so the flow trims it before sending.
        const auto token = rig.f.server->latestOutboxToken(kEmail, QStringLiteral("reset-password"));
        QVERIFY(token.has_value());

        // Two different new passwords go to the server unchanged; its answer is shown.
        const QString newPassword = QStringLiteral("Yeni-sifre2 ");
        // Answers follow the order of the form's fields: token, new password, repetition.
        prompts.formAnswers.enqueue(QStringList{*token, newPassword, QStringLiteral("baska")});
        rig.f.run(rig.state.resetPasswordFlow());
        // Forms add up over the whole test: index 0 is the challenge of the forgot flow, 1 is this
        // reset form, and 2 will be the challenge that follows it.
        QCOMPARE(prompts.forms[1].title, QStringLiteral("Şifre yenile"));
        QCOMPARE(prompts.forms[1].acceptLabel, QStringLiteral("Yenile"));
        QCOMPARE(prompts.forms[1].fields.size(), 3);
        QCOMPARE(prompts.forms[1].fields[0].label, QStringLiteral("E-postadaki token"));
        QVERIFY(!prompts.forms[1].fields[0].hidden);
        QCOMPARE(prompts.forms[1].fields[1].label, QStringLiteral("Yeni şifre"));
        QVERIFY(prompts.forms[1].fields[1].hidden);
        QCOMPARE(prompts.forms[1].fields[2].label, QStringLiteral("Yeni şifre tekrar"));
        QVERIFY(prompts.forms[1].fields[2].hidden);
        QVERIFY(prompts.lastSnack().isError);

        // The token with spaces around it, the passwords as typed (a trailing space included).
        prompts.formAnswers.enqueue(
            QStringList{QStringLiteral(" ") + *token + QStringLiteral(" "), newPassword, newPassword});
        // The same token works here, so the refused attempt above did not use it up.
        rig.f.run(rig.state.resetPasswordFlow());
        QCOMPARE(prompts.lastSnack().message, QStringLiteral("Şifren yenilendi. Yeni şifrenle giriş yapabilirsin."));
        QVERIFY(!prompts.lastSnack().isError);

        // The panel's own fields were left alone; the new password signs in.
        QVERIFY(rig.state.email().isEmpty());
        // The code loaded when the panel was created is still valid: the recovery dialogs use
        // challenges of their own. The password keeps its trailing space, so a trim in either flow
        // would make this sign-in fail.
        rig.fill(kEmail, newPassword, rig.state.security()->codeText());
        rig.f.run(rig.state.loginFlow());
        QVERIFY(rig.f.controller->signedIn());
    }

    // The flow numbers match the switch in the test below. formsShown counts form dialogs only,
    // and the e-mail and token questions are text dialogs. Cancelling "forgot" at its challenge
    // thus gives 1, while "reset", whose first dialog is itself a form, gives 2. Confirming has no
    // challenge, hence its single row.
    void cancellingSendsNothing_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("atChallenge");
        QTest::addColumn<int>("formsShown");
        QTest::newRow("forgot: e-mail dialog") << 0 << false << 0;
        QTest::newRow("forgot: challenge dialog") << 0 << true << 1;
        QTest::newRow("reset: first dialog") << 1 << false << 1;
        QTest::newRow("reset: challenge dialog") << 1 << true << 2;
        QTest::newRow("confirm: token dialog") << 2 << false << 0;
        QTest::newRow("resend: e-mail dialog") << 3 << false << 0;
        QTest::newRow("resend: challenge dialog") << 3 << true << 1;
    }
    void cancellingSendsNothing()
    {
        QFETCH(int, flow);
        QFETCH(bool, atChallenge);
        QFETCH(int, formsShown);
        LoginRig rig;
        ScriptedPrompts &prompts = rig.f.prompts;
        // Only the first dialog is answered; the next one is cancelled.
        if (atChallenge) {
            // Reset opens with a three-field form, the other flows with a text question, so the
            // first answer has to go into a different queue.
            if (flow == 1)
                prompts.formAnswers.enqueue(QStringList{QStringLiteral("tok"), kPassword, kPassword});
            else
                prompts.textAnswers.enqueue(kEmail);
        }
        switch (flow) {
        case 0:
            rig.f.run(rig.state.forgotPasswordFlow());
            break;
        case 1:
            rig.f.run(rig.state.resetPasswordFlow());
            break;
        case 2:
            rig.f.run(rig.state.confirmEmailFlow());
            break;
        case 3:
            rig.f.run(rig.state.resendVerificationFlow());
            break;
        }
        QCOMPARE(prompts.forms.size(), formsShown);
        // Cancelling is silent: neither an error nor a success is reported.
        QVERIFY(prompts.snacks.isEmpty());
        QVERIFY(!rig.f.server->latestOutboxToken(kEmail).has_value());
    }

    // Confirming needs the mailed token alone, so no form is opened. The message comes from the
    // server, which is asked even though the token is nonsense.
    void confirmEmailWithoutChallenge()
    {
        LoginRig rig;
        ScriptedPrompts &prompts = rig.f.prompts;
        prompts.textAnswers.enqueue(QStringLiteral("gecersiz-token"));
        rig.f.run(rig.state.confirmEmailFlow());
        QCOMPARE(prompts.textTitles, QStringList{QStringLiteral("E-posta doğrula|Doğrulama tokenı")});
        QVERIFY(prompts.forms.isEmpty());
        QCOMPARE(prompts.lastSnack().message, QStringLiteral("Token geçersiz veya süresi dolmuş."));
        QVERIFY(prompts.lastSnack().isError);
    }

    void resendVerificationWithBotToken()
    {
        const QString token = QStringLiteral("bot-token-9");
        LoginRig rig(token);
        ScriptedPrompts &prompts = rig.f.prompts;
        prompts.answerChallengesWith(token);
        // No account has this address in this rig. The answer is still a success, worded
        // conditionally, so it does not tell whether an account exists.
        prompts.textAnswers.enqueue(QStringLiteral("kimse@velkari.test"));
        rig.f.run(rig.state.resendVerificationFlow());
        QCOMPARE(prompts.textTitles, QStringList{QStringLiteral("Doğrulama e-postası|E-posta")});
        // The bot check asks only for the token.
        QCOMPARE(prompts.forms.size(), 1);
        QVERIFY(prompts.forms[0].highlight.isEmpty());
        QCOMPARE(prompts.forms[0].fields.size(), 1);
        QCOMPARE(prompts.forms[0].fields[0].label, QStringLiteral("Turnstile token"));
        QVERIFY(!prompts.lastSnack().isError);
        QCOMPARE(prompts.lastSnack().message,
                 QStringLiteral("Hesap doğrulanmamışsa yeni bir doğrulama e-postası gönderildi."));

        // An empty token is sent as none; the server answers with its own message.
        prompts.formResponder = {};
        // The responder is cleared first so that this blank answer is used instead of the right
        // token. Text and form answers have separate queues, so it does not matter that the
        // e-mail, which is asked for first, is queued second.
        prompts.formAnswers.enqueue(QStringList{QStringLiteral("  ")});
        prompts.textAnswers.enqueue(kEmail);
        rig.f.run(rig.state.forgotPasswordFlow());
        QCOMPARE(prompts.lastSnack().message, QStringLiteral("Turnstile token gerekli."));
        QVERIFY(prompts.lastSnack().isError);
    }

    // Uses the bare fixture with a panel on the heap, because a panel that is a member of LoginRig
    // could not be deleted halfway. The password is wrong on purpose: the refusal leaves an error
    // in the controller that can be checked after the panel is gone.
    void panelGoneDuringSignIn()
    {
        AuthFixture f;
        f.server->createUser(kEmail, kPassword, QStringLiteral("Ada"));
        auto *state = new LoginPanelState;
        state->setController(f.controller.get());
        state->setPrompts(&f.prompts);
        f.run(state->security()->load());
        state->setEmail(kEmail);
        state->setPassword(QStringLiteral("yanlis"));
        state->security()->setCode(state->security()->codeText());
        // The view drops the panel while the request is out: nothing touches it afterwards.
        QPointer<Operation> op = state->login();
        delete state;
        // The operation may vanish with the panel or run on to its end; the QPointer turns null in
        // the first case, so both count as finished.
        QTRY_VERIFY_WITH_TIMEOUT(op.isNull() || !op->running(), 10000);
        QVERIFY(f.prompts.snacks.isEmpty());
        // The controller outlives the panel and still completes the request, which proves that the
        // sign-in really was under way. Only the panel's snack is left out.
        QCOMPARE(f.controller->error().value_or(QString()), QStringLiteral("E-posta veya şifre hatalı."));
        delete op.data();
    }
};

// Nothing here needs a window or a picture, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(LoginPanelTest)
#include "test_login_panel.moc"
