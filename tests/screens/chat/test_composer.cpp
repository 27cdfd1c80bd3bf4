// The composer beyond a single send, as Ada against the development server:
// drafts per conversation across page switches and sign-out, an upload's
// progress to its end and its cancel (nothing lost, nothing stored), pasted
// pictures and dropped files.
#include "chat_fixture.h"
#include "clipboard_picture.h"
#include "composer_state.h"

#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace velkari;
using namespace velkari::test;

namespace {

// A page and its composer, as the view holds them.
template <typename Page> struct Opened {
    // The composer holds a bare pointer to the page (see withComposer), so the page is declared
    // first. At the end of a scope members go in reverse order: the composer is destroyed while
    // its page is still there.
    std::unique_ptr<Page> page;
    std::unique_ptr<ComposerState> composer;
};

// Takes ownership of the page and ties a new composer to it. Both live on the heap, so the pointer
// given to setConversation stays valid when the Opened is moved out to the caller.
template <typename Page> Opened<Page> withComposer(ChatFixture &f, std::unique_ptr<Page> page)
{
    Opened<Page> out{std::move(page), std::make_unique<ComposerState>()};
    out.composer->setPrompts(&f.prompts);
    // Callers compare text() and the picked file as soon as this returns, so a kept draft must be
    // back in the composer by the end of this call.
    out.composer->setConversation(out.page.get());
    return out;
}

// Reads the thread through Bora's session, so a check sees what the server stored and not what
// Ada's page believes it sent. Callers take last() as the newest message, which needs a list that
// is not empty.
QList<ChatMessage> directMessages(ChatFixture &f)
{
    return run(f.boraApi->directThread(f.ada.code)).messages();
}

} // namespace

// The tests that send or keep drafts each build their own ChatFixture, so no draft, message or
// preference carries over from one to the next. The drop and paste tests need no page or server
// and use a ComposerState alone.
class ComposerTest : public QObject {
    Q_OBJECT
private slots:
    void draftsWaitPerConversationUntilSignOut()
    {
        ChatFixture f;
        QVERIFY(f.controller->preferences()->keepDrafts()); // the default
        const ChatGroup group = run(f.api->createGroup(QStringLiteral("Taslak grubu")));
        {
            // Each block closes its page and composer at the brace. Whatever a later block finds
            // must therefore have come from the controller's drafts, not from a composer still
            // alive.
            auto direct = withComposer(f, openDirect(f, f.bora));
            direct.composer->setText(QStringLiteral("yarım kalan"));
            direct.composer->setPickedFile(PickedFile{QStringLiteral("not.txt"), QByteArray("icerik")});
        }
        {
            auto grouped = withComposer(f, openGroup(f, group));
            // The group has no draft yet. Bora's text or file showing here would mean that drafts
            // are not kept apart by conversation.
            QCOMPARE(grouped.composer->text(), QString());
            QVERIFY(!grouped.composer->hasPickedFile());
            grouped.composer->setText(QStringLiteral("grup taslağı"));
        }
        {
            auto direct = withComposer(f, openDirect(f, f.bora));
            QCOMPARE(direct.composer->text(), QStringLiteral("yarım kalan"));
            QCOMPARE(direct.composer->pickedFile()->bytes, QByteArray("icerik"));
            QCOMPARE(direct.composer->pickedFileName(), QStringLiteral("not.txt"));
        }
        {
            auto grouped = withComposer(f, openGroup(f, group));
            QCOMPARE(grouped.composer->text(), QStringLiteral("grup taslağı"));
            QVERIFY(!grouped.composer->hasPickedFile());
        }

        // A send that ends after its page closed takes its text and file back out of the draft.
        {
            auto direct = withComposer(f, openDirect(f, f.bora));
            // The text and file sent here are the restored draft; nothing is typed in this block.
            // The flow is already under way when the call returns, as the check on sending()
            // needs.
            auto sending = direct.composer->sendFlow();
            QVERIFY(direct.page->sending());
            // Assigning an empty Opened replaces the members in declaration order, so here the
            // page goes before the composer, the reverse of a scope's end. The task outlives both
            // and is run to its end below.
            direct = {};
            run(std::move(sending));
        }
        QCOMPARE(directMessages(f).last().content(), std::optional<QString>(QStringLiteral("yarım kalan")));
        {
            auto direct = withComposer(f, openDirect(f, f.bora));
            QCOMPARE(direct.composer->text(), QString());
            QVERIFY(!direct.composer->hasPickedFile());
        }

        // Bora's entry must be gone altogether: one left behind with empty text and no file would
        // make this 2.
        QCOMPARE(f.controller->drafts()->count(), 1); // the group's
        // Left open across the sign-out on purpose: its composer still holds the group's text and
        // could write it back into the emptied drafts.
        auto stillOpen = withComposer(f, openGroup(f, group));
        run(f.controller->logout());
        QCOMPARE(f.controller->drafts()->count(), 0);
        // A page on its way down after sign-out keeps nothing for the next account.
        stillOpen.composer->setText(QStringLiteral("çıkıştan sonra"));
        QCOMPARE(f.controller->drafts()->count(), 0);
    }

    // Turned off, a composer starts empty every time.
    void withoutThePreferenceNothingWaits()
    {
        ChatFixture f;
        f.controller->preferences()->setKeepDrafts(false);
        {
            auto direct = withComposer(f, openDirect(f, f.bora));
            direct.composer->setText(QStringLiteral("unutulacak"));
        }
        auto direct = withComposer(f, openDirect(f, f.bora));
        QCOMPARE(direct.composer->text(), QString());
        QCOMPARE(f.controller->drafts()->count(), 0);

        // Kept drafts go as soon as the user turns the preference off.
        f.controller->preferences()->setKeepDrafts(true);
        // The draft is stored while the composer is still open; the count is 1 without closing the
        // page.
        direct.composer->setText(QStringLiteral("saklanan"));
        QCOMPARE(f.controller->drafts()->count(), 1);
        f.controller->preferences()->setKeepDrafts(false);
        QCOMPARE(f.controller->drafts()->count(), 0);
    }

    void uploadProgressReachesTheEnd()
    {
        ChatFixture f;
        auto direct = withComposer(f, openDirect(f, f.bora));
        ComposerState &composer = *direct.composer;
        QList<int> percents;
        QList<bool> cancellable;
        // Samples are taken only while an upload runs. Once it is over uploadPercent() is back at
        // 0, and recording that would break both the order check and the final 100.
        connect(&composer, &ComposerState::uploadChanged, this, [&] {
            if (composer.uploading()) {
                percents.append(composer.uploadPercent());
                cancellable.append(composer.canCancelUpload());
            }
        });
        composer.setText(QStringLiteral("rapor ekte"));
        composer.setPickedFile(PickedFile{QStringLiteral("rapor.bin"), QByteArray(3 * 1024 * 1024, 'r')});
        run(composer.sendFlow());

        // Qt reports progress at most every 100 ms: a fast upload may show only its start and end.
        QVERIFY(percents.size() >= 2);
        QCOMPARE(percents.first(), 0);
        QCOMPARE(percents.last(), 100);
        // Equal neighbours pass, so 0, 40, 40, 100 is fine, while 0, 60, 40 would fail.
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        QVERIFY(cancellable.first());
        QVERIFY(!cancellable.last()); // every byte is out: the server may hold it already
        QVERIFY(!composer.uploading());
        QCOMPARE(composer.uploadPercent(), 0);
        QCOMPARE(composer.text(), QString());
        QVERIFY(!composer.hasPickedFile());
        QCOMPARE(directMessages(f).last().originalFileName(), std::optional<QString>(QStringLiteral("rapor.bin")));

        // A pasted picture arrives as a picture.
        QMimeData clipboard;
        clipboard.setImageData(QImage::fromData(pngBytes(40, 30), "PNG"));
        QVERIFY(composer.pastePictureFrom(&clipboard));
        // The text was emptied by the first send, so this message carries only the picture. It
        // also adds samples to the same lists, which is why those are checked before it.
        run(composer.sendFlow());
        const ChatMessage pasted = directMessages(f).last();
        QCOMPARE(pasted.originalFileName(), std::optional<QString>(pastedPictureName));
        QVERIFY(pasted.isImage());
        QVERIFY(f.prompts.snacks.isEmpty());
    }

    void cancelledUploadKeepsTextAndFileAndStoresNothing()
    {
        ChatFixture f;
        auto direct = withComposer(f, openDirect(f, f.bora));
        ComposerState &composer = *direct.composer;
        const QByteArray big(9 * 1024 * 1024, 'b');
        f.proxy->slowMatching(QStringLiteral("POST /api/mobile/messages"), 16 * 1024);
        composer.setText(QStringLiteral("iptal edilecek"));
        composer.setPickedFile(PickedFile{QStringLiteral("buyuk.bin"), big});
        auto sending = composer.sendFlow();
        // Waits for real progress: 0 is also what an idle composer reports, so a percent above 0
        // shows that part of the 9 MiB has gone out. The next two checks need the upload to be
        // still short of 100, where cancelling is withdrawn.
        QTRY_VERIFY_WITH_TIMEOUT(f.proxy->slowedCount() == 1 && composer.uploadPercent() > 0, 10000);
        QVERIFY(composer.uploadPercent() < 100);
        QVERIFY(composer.canCancelUpload());

        composer.cancelUpload();
        // The cancelled flow is run to its end before anything is checked, since clearing the
        // sending state and showing the snack belong to it.
        run(std::move(sending));
        QVERIFY(!composer.uploading());
        QVERIFY(!direct.page->sending());
        QCOMPARE(composer.text(), QStringLiteral("iptal edilecek"));
        QCOMPARE(composer.pickedFile()->bytes, big);
        QCOMPARE(f.prompts.snacks.size(), 1);
        QCOMPARE(f.prompts.lastSnack().message, QStringLiteral("Gönderim iptal edildi."));
        QVERIFY(!f.prompts.lastSnack().isError);
        // The aborted request must not be taken for a lost session, which would sign Ada out.
        QVERIFY(f.api->hasSession());
        QVERIFY(f.controller->signedIn());

        // The server never took it: sent again, it is the conversation's only message.
        f.proxy->release();
        // Nothing is typed or picked again: the send uses what the cancel left in place. Had the
        // server stored the first attempt, the list below would hold two messages.
        run(composer.sendFlow());
        const QList<ChatMessage> stored = directMessages(f);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().content(), std::optional<QString>(QStringLiteral("iptal edilecek")));
        QCOMPARE(stored.first().originalFileName(), std::optional<QString>(QStringLiteral("buyuk.bin")));
        QCOMPARE(composer.text(), QString());
    }

    void dropsPickTheFirstReadableFile_data()
    {
        QTest::addColumn<QStringList>("dropped"); // names in the test folder, or absolute URLs
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("isError");
        const QString several = QStringLiteral("Bir mesaja tek dosya eklenebilir: \"%1\" eklendi.");
        QTest::newRow("one file") << QStringList{"rapor.pdf"} << "rapor.pdf" << QString() << false;
        QTest::newRow("several files") << QStringList{"rapor.pdf", "foto.png"} << "rapor.pdf"
                                       << several.arg("rapor.pdf") << false;
        // The folder is passed over, yet the snack about a single file still appears, because two
        // things were dropped.
        QTest::newRow("a folder, then a file")
            << QStringList{"klasor", "foto.png"} << "foto.png" << several.arg("foto.png") << false;
        // From here on nothing can be attached, and the expected name is that of the file picked
        // before the drop: a failed drop must not clear it.
        QTest::newRow("folder") << QStringList{"klasor"} << "onceki.txt"
                                << "Klasör eklenemez. Bir dosya bırak." << true;
        QTest::newRow("web address") << QStringList{"https://example.com/a.png"} << "onceki.txt"
                                     << "Yalnızca bu bilgisayardaki dosyalar eklenebilir." << true;
        QTest::newRow("missing file") << QStringList{"yok.txt"} << "onceki.txt"
                                      << "\"yok.txt\" okunamadı." << true;
        QTest::newRow("nothing") << QStringList{} << "onceki.txt" << QString() << false;
    }
    void dropsPickTheFirstReadableFile()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, picked);
        QFETCH(QString, snack);
        QFETCH(bool, isError);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("klasor"));
        for (const QString &name : {QStringLiteral("rapor.pdf"), QStringLiteral("foto.png")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The content repeats the name, so the bytes show which file was read. The QFile
            // closes at the end of each round, which puts the data on disk before dropFiles looks
            // for it.
            file.write(name.toUtf8() + " içeriği");
        }
        QList<QUrl> urls;
        for (const QString &entry : dropped)
            urls.append(entry.contains(QLatin1Char(':')) ? QUrl(entry) : QUrl::fromLocalFile(dir.filePath(entry)));

        ScriptedPrompts prompts;
        ComposerState composer;
        composer.setPrompts(&prompts);
        composer.setPickedFile(PickedFile{QStringLiteral("onceki.txt"), QByteArray("eski")});
        composer.dropFiles(urls);
        QCOMPARE(composer.pickedFileName(), picked);
        // The earlier pick holds "eski" and not its own name, so the content rule applies only to
        // files made above.
        if (picked != QStringLiteral("onceki.txt"))
            QCOMPARE(composer.pickedFile()->bytes, picked.toUtf8() + " içeriği");
        QCOMPARE(prompts.snacks.size(), snack.isEmpty() ? 0 : 1);
        // Rows without a snack have nothing to compare isError with; their false is only a filler.
        if (!snack.isEmpty()) {
            QCOMPARE(prompts.lastSnack().message, snack);
            QCOMPARE(prompts.lastSnack().isError, isError);
        }
    }

    void pasteTakesAPictureOnlyWithoutText_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("picture") << true << QString() << true;
        QTest::newRow("picture with text") << true << QStringLiteral("altyazı") << false;
        QTest::newRow("text") << false << QStringLiteral("metin") << false;
        QTest::newRow("empty") << false << QString() << false;
    }
    void pasteTakesAPictureOnlyWithoutText()
    {
        QFETCH(bool, picture);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QMimeData data;
        if (picture)
            data.setImageData(QImage::fromData(pngBytes(64, 48, QColor(10, 200, 30)), "PNG"));
        // An empty text is not set at all, so the "empty" row hands over a QMimeData without any
        // format.
        if (!text.isEmpty())
            data.setText(text);
        ComposerState composer;
        QCOMPARE(composer.pastePictureFrom(&data), taken);
        QCOMPARE(composer.hasPickedFile(), taken);
        // A refused paste leaves no picked file, and reading it below would dereference an empty
        // value.
        if (!taken)
            return;
        const PickedFile file = *composer.pickedFile();
        // The name is spelled out here, so a change to the pastedPictureName constant used in the
        // upload test does not go unnoticed.
        QCOMPARE(file.fileName, QStringLiteral("yapistirilan-resim.png"));
        QCOMPARE(file.contentType, QStringLiteral("image/png"));
        // Decoding as PNG checks the bytes themselves and not just the declared type; a failed
        // decode gives a null image, whose size is not 64 by 48. PNG is lossless, so the colour
        // can be compared exactly.
        const QImage decoded = QImage::fromData(file.bytes, "PNG");
        QCOMPARE(decoded.size(), QSize(64, 48));
        QCOMPARE(decoded.pixelColor(5, 5), QColor(10, 200, 30));
    }
};

QTEST_MAIN(ComposerTest)
#include "test_composer.moc"
