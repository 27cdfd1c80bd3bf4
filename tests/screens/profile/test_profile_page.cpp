// The profile page's flows against the development server (through a
// counting proxy, so a test sees what was sent): the nickname field and its
// save, the photo (a new picture under the same URL shows), the ring tone,
// the password dialog, and signing out while a dashboard load runs.
#include "auth_fixture.h"
#include "picture_loader.h"
#include "profile_page_state.h"
#include "rounded_image.h"

#include <QPainter>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

namespace {
const QString kPassword = QStringLiteral(" Gizli-sifre1 "); // the spaces belong to it
const QString kGeneric = QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene.");

// Signs Ada in against a fresh server and only then connects the page state, so the state meets a
// user who is already there. A failed sign-in ends the whole program, because no test could say
// anything useful without it.
struct ProfileRig {
    AuthFixture f{AuthFixture::Options{{}, false, true}};
    // Declared after the fixture and so destroyed before it, while the controller and the prompts
    // it points to still exist.
    ProfilePageState state;
    devserver::DevServer::CreatedUser ada;

    explicit ProfileRig(const QString &nickname = QStringLiteral("Adacık"))
    {
        ada = f.server->createUser(QStringLiteral("ada@velkari.test"), kPassword, QStringLiteral("Ada"), nickname);
        if (!f.signIn(QStringLiteral("ada@velkari.test"), kPassword))
            qFatal("Ada could not sign in");
        state.setController(f.controller.get());
        state.setPrompts(&f.prompts);
    }

    int sent(const QString &request) const { return f.proxy->count(request); }
};

// PNG is lossless, so a picture of one colour can later be compared with that exact colour.
PickedFile pngOf(const QColor &color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PickedFile{QStringLiteral("yuz.png"), bytes};
}

// A short silent WAV: the server keeps only sound files as ring tones.
PickedFile wavFile()
{
    const QByteArray samples(800, '\0');
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while RIFF numbers are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData puts down the bare letters; the stream operator for strings would add a length
    // in front.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: with 800 samples the file has 844 bytes, and
    // 36 + 800 = 836 is written.
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    // The format block: 16 bytes long, PCM, one channel, 8000 samples a second, 8000 bytes a
    // second, 1 byte per sample frame, 8 bits per sample. At that rate the 800 samples last a
    // tenth of a second.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return PickedFile{QStringLiteral("zil.wav"), wav};
}

// Paints the item straight into an image, so no window is needed. The canvas starts transparent,
// so an item that draws nothing is not taken for a coloured one, and the pixel is read in the
// middle, away from the rounded corners.
QColor shownColor(RoundedImage &image)
{
    image.setSize(QSizeF(8, 8));
    QImage canvas(8, 8, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    image.paint(&painter);
    painter.end();
    return canvas.pixelColor(4, 4);
}
} // namespace

class ProfilePageTest : public QObject {
    Q_OBJECT
private slots:
    // The shared loader outlives the rigs, and a test may have given it the api of its own rig.
    // QtTest runs this after each test and data row, so the next one does not start with an api
    // that is gone.
    void cleanup() { PictureLoader::shared().setApi(nullptr); }

    // Filled when a user appears; what is typed then survives every refresh
    // and a save; another user fills it anew (empty without a nickname).
    void nicknameFieldFollowsOnlyANewUser()
    {
        ProfileRig rig;
        QCOMPARE(rig.state.nickname(), QStringLiteral("Adacık"));
        rig.state.setNickname(QStringLiteral(" Yeni ad "));
        // Both ways of refreshing the user are tried, since either could write the stored nickname
        // over the typed text.
        rig.f.run(rig.f.controller->refreshDashboard(false));
        rig.f.run(rig.f.controller->refreshMe());
        QCOMPARE(rig.state.nickname(), QStringLiteral(" Yeni ad "));
        rig.f.run(rig.state.saveNicknameFlow());
        // The stored nickname is trimmed, yet the field keeps the spaces as typed.
        QCOMPARE(rig.f.controller->user()->nickname().value_or(QString()), QStringLiteral("Yeni ad"));
        QCOMPARE(rig.state.nickname(), QStringLiteral(" Yeni ad "));

        rig.f.run(rig.state.logoutFlow());
        QVERIFY(!rig.f.controller->signedIn());
        QCOMPARE(rig.state.nickname(), QStringLiteral(" Yeni ad "));
        // Bora is created without a nickname, so the field has to become empty. Signing out alone
        // left the text in place, which shows that the new user is what replaces it.
        rig.f.server->createUser(QStringLiteral("bora@velkari.test"), kPassword, QStringLiteral("Bora"));
        QVERIFY(rig.f.signIn(QStringLiteral("bora@velkari.test"), kPassword));
        QCOMPARE(rig.state.nickname(), QString());
    }

    void saveNickname_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the nickname afterwards; "-" for none
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("isError");
        const QString saved = QStringLiteral("Nick name güncellendi.");
        QTest::newRow("trimmed") << " Deniz "
                                 << "Deniz" << saved << false;
        QTest::newRow("empty is sent, the server clears it") << ""
                                                             << "-" << saved << false;
        QTest::newRow("spaces only") << "   "
                                     << "-" << saved << false;
        // 41 characters, one more than the server allows, so the rig's own nickname stays stored.
        QTest::newRow("refused by the server") << QString(41, QLatin1Char('x')) << "Adacık"
                                               << "Takma ad en fazla 40 karakter olabilir." << true;
    }
    void saveNickname()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, snack);
        QFETCH(bool, isError);
        ProfileRig rig;
        rig.state.setNickname(typed);
        rig.f.run(rig.state.saveNicknameFlow());
        // One request in every row: the page sends empty and overlong text too and leaves the
        // decision to the server.
        QCOMPARE(rig.sent(QStringLiteral("PATCH /api/mobile/me/nickname")), 1);
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, snack);
        QCOMPARE(rig.f.prompts.lastSnack().isError, isError);
        QCOMPARE(rig.f.controller->user()->nickname().value_or(QStringLiteral("-")), stored);
        // The field keeps exactly what was typed, whether the server trimmed, cleared or refused
        // it.
        QCOMPARE(rig.state.nickname(), typed);
    }

    // The save went through; the refresh after it fails: the save still counts.
    void failedRefreshAfterASaveStillReportsTheSave()
    {
        ProfileRig rig;
        bool saved = false;
        // The proxy goes down at the first user request after the save. The flag ties the shutdown
        // to that order, and the exact comparison keeps longer paths under /me from setting it
        // off.
        rig.f.proxy->onRequest = [&](const QString &request) {
            if (request.startsWith(QStringLiteral("PATCH /api/mobile/me/nickname")))
                saved = true;
            else if (saved && request == QStringLiteral("GET /api/mobile/me"))
                rig.f.proxy->shutDown();
        };
        rig.state.setNickname(QStringLiteral("Deniz"));
        rig.f.run(rig.state.saveNicknameFlow());
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("Nick name güncellendi."));
        QVERIFY(!rig.f.prompts.lastSnack().isError);
        // The failed refresh shows up in the controller's error text only; the single snack
        // remains the one for the save.
        QCOMPARE(rig.f.controller->errorText(), QStringLiteral("Bir sorun oluştu. Lütfen tekrar dene."));
    }

    void cancelledPickersSendNothing_data()
    {
        QTest::addColumn<bool>("photo");
        QTest::newRow("photo") << true;
        QTest::newRow("ring tone") << false;
    }
    void cancelledPickersSendNothing()
    {
        QFETCH(bool, photo);
        ProfileRig rig;
        // Signing in has already sent requests, so the check compares with this count and not with
        // zero.
        const int before = rig.f.proxy->requests().size();
        // No file answer is queued beforehand, which plays the part of a user who closes the
        // picker.
        rig.f.run(photo ? rig.state.changePhotoFlow() : rig.state.changeRingtoneFlow());
        // Shows that the picker was really opened, and for the right kind of file; otherwise a
        // flow that stopped early would pass as well.
        QCOMPARE(rig.f.prompts.pickedKinds,
                 QList<Prompts::FileKind>{photo ? Prompts::FileKind::Image : Prompts::FileKind::Audio});
        QCOMPARE(rig.f.proxy->requests().size(), before);
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    // The server keeps one URL per user's photo: a second photo must still show.
    void newPhotoShowsUnderTheSameUrl()
    {
        ProfileRig rig;
        QVERIFY(rig.state.photoUrl().isEmpty());
        // The loader fetches the photo through the signed-in user's api, so this must come before
        // an item is given the URL.
        PictureLoader::shared().setApi(rig.f.api.get());

        rig.f.prompts.fileAnswers.enqueue(pngOf(Qt::green));
        rig.f.run(rig.state.changePhotoFlow());
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("Profil fotoğrafı güncellendi."));
        // The controller announces the refreshed user in its next turn.
        QTRY_VERIFY(!rig.state.photoUrl().isEmpty());
        const QUrl url = rig.state.photoUrl();
        QCOMPARE(url, rig.f.api->resolveUrl(QStringLiteral("users/%1/photo").arg(rig.ada.velkariCode)));
        // This item lives on through the second upload and its source is not set again, so the
        // blue picture can reach it only if the new photo replaces what is already shown.
        RoundedImage avatar;
        avatar.setSource(url.toString());
        QTRY_COMPARE(avatar.status(), RoundedImage::Ready);
        QCOMPARE(shownColor(avatar), QColor(Qt::green));

        rig.f.prompts.fileAnswers.enqueue(pngOf(Qt::blue));
        rig.f.run(rig.state.changePhotoFlow());
        QCOMPARE(rig.f.prompts.snacks.size(), 2);
        // The URL must be unchanged, or the colour check below would prove nothing about a reused
        // address.
        QCOMPARE(rig.state.photoUrl(), url);
        QTRY_COMPARE(shownColor(avatar), QColor(Qt::blue));
        // A newly created item asks for the same URL; it would show green if the loader still
        // handed out the first picture.
        RoundedImage later;
        later.setSource(url.toString());
        QTRY_COMPARE(later.status(), RoundedImage::Ready);
        QCOMPARE(shownColor(later), QColor(Qt::blue));
    }

    void ringTone_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("isError");
        QTest::newRow("a sound") << true << "Zil sesi güncellendi." << false;
        QTest::newRow("not a sound") << false << "Zil sesi bir ses dosyası olmalı." << true;
    }
    void ringTone()
    {
        QFETCH(bool, sound);
        QFETCH(QString, snack);
        QFETCH(bool, isError);
        ProfileRig rig;
        // Counted after the sign-in, so the last check sees only what the ring tone flow sends.
        const int refreshes = rig.sent(QStringLiteral("GET /api/mobile/me"));
        rig.f.prompts.fileAnswers.enqueue(sound ? wavFile() : pngOf(Qt::red));
        rig.f.run(rig.state.changeRingtoneFlow());
        // The file is sent in both rows, so the refusal of the PNG comes from the server and not
        // from a check on the page.
        QCOMPARE(rig.sent(QStringLiteral("POST /api/mobile/me/ringtone")), 1);
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, snack);
        QCOMPARE(rig.f.prompts.lastSnack().isError, isError);
        // The signed-in user is not refreshed for a ring tone.
        QCOMPARE(rig.sent(QStringLiteral("GET /api/mobile/me")), refreshes);
    }

    void passwordDialog_data()
    {
        // An empty optional stands for a cancelled dialog; otherwise the list holds the current
        // password, the new one and its repetition, in the order of the form's fields.
        QTest::addColumn<std::optional<QStringList>>("entries");
        QTest::addColumn<QString>("snack"); // empty: none
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QString>("passwordAfter");
        const QString next = QStringLiteral("  Yeni-sifre-2 ");
        QTest::newRow("cancelled") << std::optional<QStringList>() << "" << false << kPassword;
        QTest::newRow("two different new passwords")
            << std::optional<QStringList>({kPassword, next, QStringLiteral("Yeni-sifre-3")}) << "Şifreler aynı değil."
            << true << kPassword;
        // Trimming removes the spaces that belong to the password, so the server must refuse it; a
        // page that trimmed the entries itself would break the last row.
        QTest::newRow("current password trimmed is wrong")
            << std::optional<QStringList>({kPassword.trimmed(), next, next}) << "Mevcut şifre hatalı." << true
            << kPassword;
        QTest::newRow("changed, spaces kept")
            << std::optional<QStringList>({kPassword, next, next}) << "Şifre güncellendi." << false << next;
    }
    void passwordDialog()
    {
        QFETCH(std::optional<QStringList>, entries);
        QFETCH(QString, snack);
        QFETCH(bool, isError);
        QFETCH(QString, passwordAfter);
        ProfileRig rig;
        rig.f.prompts.formAnswers.enqueue(entries);
        rig.f.run(rig.state.changePasswordFlow());

        QCOMPARE(rig.f.prompts.forms.size(), 1);
        const ScriptedPrompts::Form form = rig.f.prompts.forms.first();
        QCOMPARE(form.title, QStringLiteral("Şifre değiştir"));
        QCOMPARE(form.acceptLabel, QStringLiteral("Kaydet"));
        QCOMPARE(form.fields.size(), 3);
        const QStringList labels{QStringLiteral("Mevcut şifre"), QStringLiteral("Yeni şifre"),
                                 QStringLiteral("Yeni şifre tekrar")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(form.fields.at(i).label, labels.at(i));
            QVERIFY(form.fields.at(i).hidden);
        }
        // Any accepted form is sent, even with two different new passwords, so that message too
        // follows a request. Only cancelling sends nothing.
        QCOMPARE(rig.sent(QStringLiteral("POST /api/mobile/auth/change-password")), entries ? 1 : 0);
        if (snack.isEmpty()) {
            QVERIFY(rig.f.prompts.snacks.isEmpty());
        } else {
            QCOMPARE(rig.f.prompts.snacks.size(), 1);
            QCOMPARE(rig.f.prompts.lastSnack().message, snack);
            QCOMPARE(rig.f.prompts.lastSnack().isError, isError);
        }
        // The password the server now holds, exactly.
        QVERIFY(rig.f.controller->signedIn());
        // Signing out and in again is what proves the stored password, spaces included: the old
        // one after a refusal or a cancel, the new one after a change.
        rig.f.run(rig.f.controller->logout());
        QVERIFY(rig.f.signIn(QStringLiteral("ada@velkari.test"), passwordAfter));
    }

    // A visible dashboard load sets `busy`; "Çıkış yap" still signs out.
    void signOutWhileAVisibleDashboardLoadRuns()
    {
        ProfileRig rig;
        // A QCoro task starts running when it is called and goes on to its first suspension, so
        // busy is already set on the next line without a turn of the event loop.
        QCoro::Task<void> load = rig.f.controller->refreshDashboard(false);
        QVERIFY(rig.f.controller->busy());
        rig.f.run(rig.state.logoutFlow());
        QVERIFY(!rig.f.controller->signedIn());
        QVERIFY(!rig.f.controller->user());
        QVERIFY(rig.f.prompts.snacks.isEmpty());
        // The load is finished only after the sign-out. Its late end must clear busy without
        // bringing the user back, and it must not outlast the rig it works on.
        rig.f.run(std::move(load));
        QVERIFY(!rig.f.controller->busy());
        QVERIFY(!rig.f.controller->signedIn());
    }
};

QTEST_MAIN(ProfilePageTest)
#include "test_profile_page.moc"
