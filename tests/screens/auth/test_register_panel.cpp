// The registration tab's flows against the development server: every check
// in its order, what is sent, a rejected registration, the photo choice, and
// a newcomer's whole way from registering to signing in.
#include "auth_fixture.h"
#include "login_panel_state.h"
#include "register_panel_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

namespace {
// Fills in and submits the registration panel against a live in-process server, then checks the
// snack, the challenge and the entries that remain. RegisterRig waits for the first challenge,
// fillValid() copies its code into the form, and choosePhoto() adds the picture, so a test starts
// from a form that would pass and spoils one part of it. The panel state points into the fixture,
// which is therefore declared first and destroyed last. The newcomer test puts a login panel on
// the same controller to carry the account on to its first sign-in.
struct RegisterRig {
    AuthFixture f;
    RegisterPanelState state;

    explicit RegisterRig(const QString &botToken = {})
        : f(botToken)
    {
        state.setController(f.controller.get());
        state.setPrompts(&f.prompts);
        state.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!state.security()->loading(), 10000);
    }

    // A form that passes every check.
    void fillValid(const QString &email = QStringLiteral("yeni@velkari.test"))
    {
        // The photo is not part of this, so a test that wants to pass has to call choosePhoto()
        // too. The code is copied from the current challenge, so this must run after loading. With
        // a bot check that text is only "-", and the token is still needed.
        state.setName(QStringLiteral("Yeni Kişi"));
        state.setNickname(QStringLiteral("yeni"));
        state.setAge(QStringLiteral("30"));
        state.setEmail(email);
        state.setPassword(QStringLiteral("Gizli-sifre1"));
        state.setPasswordRepeat(QStringLiteral("Gizli-sifre1"));
        state.security()->setCode(state.security()->codeText());
    }

    // The file has to be queued before the flow starts, because a pick that finds no answer counts
    // as cancelled.
    void choosePhoto(const PickedFile &file = pngFile())
    {
        f.prompts.fileAnswers.enqueue(file);
        f.run(state.pickPhotoFlow());
    }
};

// These five messages are listed in the order in which the panel checks: required fields, age,
// matching passwords, code, photo. The first failing check is the only one reported.
const QString kFields = QStringLiteral("Ad, e-posta ve şifre alanları gerekli.");
const QString kAge = QStringLiteral("Yaş 13 ile 120 arasında olmalı.");
const QString kDiffer = QStringLiteral("Şifreler aynı değil.");
const QString kCode = QStringLiteral("Güvenlik kodu gerekli.");
const QString kPhoto = QStringLiteral("Profil fotoğrafı gerekli.");
const QString kRegistered
    = QStringLiteral("Kayıt tamamlandı. Giriş yapmadan önce e-postana gönderilen token ile hesabını doğrula.");
} // namespace

// Every test and every data row gets a fresh server without accounts, so the same address can be
// registered again in each.
class RegisterPanelTest : public QObject {
    Q_OBJECT
private slots:
    // "field" picks the setter to call with "value". Three names are special: "all" empties the
    // form, "spaces" sets two different blank passwords, and "none" changes nothing. A row that
    // breaks two rules shows which check comes first.
    void checksInTheirOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("expected");
        // Each row changes one field of an otherwise valid form.
        QTest::newRow("name of spaces") << "name"
                                        << "   " << true << kFields;
        QTest::newRow("e-mail empty") << "email"
                                      << "" << true << kFields;
        QTest::newRow("password empty") << "password"
                                        << "" << true << kFields;
        QTest::newRow("repetition empty") << "repeat"
                                          << "" << true << kFields;
        // Breaks every rule at once and still gets only the message about the required fields, so
        // that check is the first.
        QTest::newRow("empty form and no photo") << "all"
                                                 << "" << false << kFields;
        QTest::newRow("age empty") << "age"
                                   << "" << true << kAge;
        QTest::newRow("age 12") << "age"
                                << "12" << true << kAge;
        QTest::newRow("age 121") << "age"
                                 << "121" << true << kAge;
        QTest::newRow("age a word") << "age"
                                    << "yirmi" << true << kAge;
        QTest::newRow("age with a decimal point") << "age"
                                                  << "20.5" << true << kAge;
        // Both the age and the photo are wrong; the age is reported, so it is checked earlier.
        QTest::newRow("age 12 without a photo") << "age"
                                                << "12" << false << kAge;
        // Leaving out the photo makes a passed age visible without sending anything: 13 gets past
        // the age check and the flow stops at the last one. With 12, two rows up, it stops at the
        // age.
        QTest::newRow("age 13 passes") << "age"
                                       << "13" << false << kPhoto;
        QTest::newRow("age 120 passes") << "age"
                                        << "120" << false << kPhoto;
        // Only the password changes while the repetition keeps its old value, so one trailing
        // space must be enough to make them differ.
        QTest::newRow("password with a trailing space") << "password"
                                                        << "Gizli-sifre1 " << true << kDiffer;
        // The password becomes three spaces and the repetition two. Trimming would make them equal
        // and empty; the expected message shows that neither happens.
        QTest::newRow("passwords of spaces differ") << "spaces"
                                                    << "  " << true << kDiffer;
        QTest::newRow("code missing") << "code"
                                      << "" << true << kCode;
        QTest::newRow("code of spaces") << "code"
                                        << "  " << true << kCode;
        // Pairs the last two checks: the code is asked for before the photo.
        QTest::newRow("code missing, no photo") << "code"
                                                << "" << false << kCode;
        QTest::newRow("everything but the photo") << "none"
                                                  << "" << false << kPhoto;
    }
    void checksInTheirOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, photo);
        QFETCH(QString, expected);
        RegisterRig rig;
        rig.fillValid();
        if (photo)
            rig.choosePhoto();
        // Runs after the valid form is complete, so the row's value overwrites the good one.
        if (field == QLatin1String("name"))
            rig.state.setName(value);
        else if (field == QLatin1String("email"))
            rig.state.setEmail(value);
        else if (field == QLatin1String("password"))
            rig.state.setPassword(value);
        else if (field == QLatin1String("repeat"))
            rig.state.setPasswordRepeat(value);
        else if (field == QLatin1String("age"))
            rig.state.setAge(value);
        else if (field == QLatin1String("code"))
            rig.state.security()->setCode(value);
        else if (field == QLatin1String("spaces")) {
            rig.state.setPassword(QStringLiteral("   "));
            rig.state.setPasswordRepeat(value);
        } else if (field == QLatin1String("all")) {
            // Nickname and gender are left out of the list because no check asks for them.
            for (auto setter :
                 {&RegisterPanelState::setName, &RegisterPanelState::setAge, &RegisterPanelState::setEmail,
                  &RegisterPanelState::setPassword, &RegisterPanelState::setPasswordRepeat})
                (rig.state.*setter)(QString());
            rig.state.security()->setCode(QString());
        }
        const QString shown = rig.state.security()->codeText();
        // Created just before the flow, so it sees only what registerFlow() does to the flag. A
        // registration that is sent changes it twice.
        QSignalSpy registering(&rig.state, &RegisterPanelState::registeringChanged);
        rig.f.run(rig.state.registerFlow());
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, expected);
        QVERIFY(rig.f.prompts.lastSnack().isError);
        // No request went out: the flag never rose and the challenge is unused.
        QCOMPARE(registering.count(), 0);
        QCOMPARE(rig.state.security()->codeText(), shown);
    }

    // The two blank passwords match and are not treated as missing, so the form is sent. The
    // server's wording is not fixed here; it only has to be an error other than the one about
    // required fields.
    void passwordOfSpacesIsNotEmpty()
    {
        RegisterRig rig;
        rig.fillValid();
        rig.choosePhoto();
        rig.state.setPassword(QStringLiteral("   "));
        rig.state.setPasswordRepeat(QStringLiteral("   "));
        rig.f.run(rig.state.registerFlow());
        // Past every client check: the server judges such a password itself.
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QVERIFY(rig.f.prompts.lastSnack().message != kFields);
        QVERIFY(rig.f.prompts.lastSnack().isError);
    }

    void photoChoice()
    {
        RegisterRig rig;
        QCOMPARE(rig.state.photoName(), QString());
        rig.choosePhoto(pngFile(QStringLiteral("ben.png")));
        // Exactly one dialog was opened, and it asked for pictures rather than for files of any
        // kind.
        QCOMPARE(rig.f.prompts.pickedKinds, QList<Prompts::FileKind>{Prompts::FileKind::Image});
        QCOMPARE(rig.state.photoName(), QStringLiteral("ben.png"));
        // A cancelled pick keeps the photo chosen before.
        rig.f.run(rig.state.pickPhotoFlow());
        // The queue was already empty on the second pick, which is how a cancel is scripted.
        QCOMPARE(rig.state.photoName(), QStringLiteral("ben.png"));
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    // Setting an empty gender is ignored instead of clearing the choice, so the panel always has a
    // value to send.
    void genderChoice()
    {
        RegisterRig rig;
        QCOMPARE(rig.state.gender(), QStringLiteral("Belirtmek istemiyorum"));
        QCOMPARE(rig.state.genders().size(), 3);
        rig.state.setGender(QStringLiteral("Kadın"));
        rig.state.setGender(QString());
        QCOMPARE(rig.state.gender(), QStringLiteral("Kadın"));
    }

    void rejectedRegistrationLoadsANewChallenge()
    {
        RegisterRig rig;
        // Takes the address beforehand, so that a form passing every check in the panel is refused
        // by the server.
        rig.f.server->createUser(QStringLiteral("var@velkari.test"), QStringLiteral("x-Sifre-1"),
                                 QStringLiteral("Var"));
        rig.fillValid(QStringLiteral("var@velkari.test"));
        rig.choosePhoto();
        const QString first = rig.state.security()->codeText();
        rig.f.run(rig.state.registerFlow());
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QVERIFY(rig.f.prompts.lastSnack().isError);
        QVERIFY(!rig.f.prompts.lastSnack().message.isEmpty());
        // The general text is what a failed connection shows. Ruling it out proves that the
        // server's own reason reaches the user.
        QVERIFY(rig.f.prompts.lastSnack().message != QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene."));
        QVERIFY(!rig.state.registering());
        QVERIFY(rig.state.security()->code().isEmpty());
        // The refused attempt used up the first code, so another must be on show before the user
        // can try again.
        QVERIFY(rig.state.security()->codeText() != first);
        // The entries stay.
        QCOMPARE(rig.state.name(), QStringLiteral("Yeni Kişi"));
        QCOMPARE(rig.state.email(), QStringLiteral("var@velkari.test"));
        QCOMPARE(rig.state.photoName(), QStringLiteral("yuz.png"));
    }

    // A newcomer registers (age with spaces, a nickname of spaces, the gender
    // untouched), confirms with the mailed token and signs in.
    void newcomerRegistersConfirmsAndSignsIn()
    {
        RegisterRig rig;
        const QString email = QStringLiteral("Yeni@Velkari.test");
        rig.fillValid(QStringLiteral(" ") + email);
        rig.state.setAge(QStringLiteral(" 25 "));
        rig.state.setNickname(QStringLiteral("   "));
        rig.choosePhoto();
        const QString code = rig.state.security()->codeText();
        QSignalSpy registering(&rig.state, &RegisterPanelState::registeringChanged);
        rig.f.run(rig.state.registerFlow());
        // Once up when the request starts and once down when it ends.
        QCOMPARE(registering.count(), 2);
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, kRegistered);
        QVERIFY(!rig.f.prompts.lastSnack().isError);
        // Nothing else changes after a success.
        QCOMPARE(rig.state.security()->codeText(), code);
        QCOMPARE(rig.state.age(), QStringLiteral(" 25 "));

        // The address was typed with capitals, yet the mail is looked up in lower case, the form
        // in which the server files it.
        const auto token = rig.f.server->latestOutboxToken(email.toLower(), QStringLiteral("confirm-email"));
        QVERIFY(token.has_value());
        LoginPanelState login;
        login.setController(rig.f.controller.get());
        login.setPrompts(&rig.f.prompts);
        // Loads the challenge directly instead of calling componentComplete(), so run() can wait
        // for it to finish.
        rig.f.run(login.security()->load());

        // Not confirmed yet: the server refuses the sign-in.
        login.setEmail(email);
        login.setPassword(QStringLiteral("Gizli-sifre1"));
        login.security()->setCode(login.security()->codeText());
        // Password and code are both right, so the missing confirmation is the only reason left
        // for a refusal.
        rig.f.run(login.loginFlow());
        QVERIFY(rig.f.prompts.lastSnack().isError);
        QVERIFY(!rig.f.controller->signedIn());

        rig.f.prompts.textAnswers.enqueue(QStringLiteral(" ") + *token + QStringLiteral(" "));
        rig.f.run(login.confirmEmailFlow());
        QCOMPARE(rig.f.prompts.lastSnack().message,
                 QStringLiteral("E-posta adresin doğrulandı. Artık giriş yapabilirsin."));
        QVERIFY(!rig.f.prompts.lastSnack().isError);

        // The refused sign-in emptied the code field and loaded a new code. E-mail and password
        // stayed as typed, so only the code is filled in again.
        login.security()->setCode(login.security()->codeText());
        rig.f.run(login.loginFlow());
        QVERIFY(rig.f.controller->signedIn());
        const AppUser user = *rig.f.controller->user();
        // The entries arrive cleaned up: " 25 " is stored as the number 25, a nickname of spaces
        // as none at all, and the untouched gender as its default text.
        QCOMPARE(user.age(), std::optional<qint64>(25));
        QVERIFY(!user.nickname().has_value());
        QCOMPARE(user.gender().value_or(QString()), QStringLiteral("Belirtmek istemiyorum"));
        QCOMPARE(user.name(), QStringLiteral("Yeni Kişi"));
    }

    void registerWithBotToken()
    {
        const QString token = QStringLiteral("bot-token-7");
        RegisterRig rig(token);
        rig.fillValid();
        rig.choosePhoto();
        rig.f.run(rig.state.registerFlow());
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("Turnstile token gerekli."));
        // Only the token is added for the second attempt; the other entries and the photo survive
        // the first one.
        rig.state.security()->setBotToken(token);
        rig.f.run(rig.state.registerFlow());
        QCOMPARE(rig.f.prompts.lastSnack().message, kRegistered);
        QVERIFY(!rig.f.prompts.lastSnack().isError);
    }
};

// These tests draw and encode a picture with Qt Gui, so they run with the full application rather
// than the guiless one.
QTEST_MAIN(RegisterPanelTest)
#include "test_register_panel.moc"
