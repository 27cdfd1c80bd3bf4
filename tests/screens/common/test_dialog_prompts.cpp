// DialogPrompts from the flow's side: what a screen's coroutine gets back for
// each answer the view gives, and what happens to the files.
#include "dialog_prompts.h"
#include "log_capture.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using velkari::DialogPrompts;
using velkari::PromptReply;
using velkari::Prompts;

namespace {
// Answers a reply the way the view does, on a later turn of the event loop.
void answerLater(PromptReply *reply, std::optional<QVariant> answer)
{
    // The reply is the timer's context object, so if it is deleted first the lambda never runs on
    // a dangling pointer.
    QTimer::singleShot(0, reply, [reply, answer] {
        if (answer)
            reply->accept(*answer);
        else
            reply->dismiss();
    });
}
} // namespace

// Each test plays the view: a lambda connected to a request signal answers the PromptReply it is
// handed, while runTask waits for the coroutine's result.
class DialogPromptsTest : public QObject {
    Q_OBJECT
private slots:
    void withoutViewEveryPromptIsAnsweredWithNothing()
    {
        // Nothing is connected to the request signals, so no reply could ever be answered; the
        // prompts have to finish by themselves.
        DialogPrompts prompts;
        LogCapture log;
        QCOMPARE(velkari::test::runTask(prompts.confirm(QStringLiteral("Sil?"))), std::nullopt);
        QCOMPARE(
            velkari::test::runTask(prompts.textDialog(QStringLiteral("E-posta"), QStringLiteral("Şifremi unuttum"))),
            std::nullopt);
        QVERIFY(!velkari::test::runTask(prompts.pickUpload()).has_value());
        QCOMPARE(velkari::test::runTask(prompts.saveFile(QStringLiteral("a.txt"), "x")), false);
        prompts.showSnack(QStringLiteral("Dosya kaydedildi."));
        // One line for each of the five calls above: confirm, textDialog, pickUpload, saveFile and
        // showSnack.
        QCOMPARE(log.lines().size(), 5);
        QCOMPARE(log.lines().last(), QStringLiteral("Dosya kaydedildi."));
    }

    void confirmAnswers_data()
    {
        // An empty optional means the view dismisses the dialog; a filled one is the value it
        // accepts with.
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("Onayla") << std::optional<QVariant>(true) << std::optional<bool>(true);
        QTest::newRow("Vazgeç") << std::optional<QVariant>(false) << std::optional<bool>(false);
        // Dismissing gives an empty result, which the flow can tell apart from the explicit false
        // of the row above.
        QTest::newRow("tap outside") << std::optional<QVariant>() << std::optional<bool>();
    }
    void confirmAnswers()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(std::optional<bool>, expected);
        DialogPrompts prompts;
        QString shown;
        // The connection ends with prompts, so the lambda can capture the test's locals by
        // reference.
        connect(&prompts, &DialogPrompts::confirmRequested, this, [&](PromptReply *reply, const QString &message) {
            shown = message;
            answerLater(reply, answer);
        });
        QCOMPARE(velkari::test::runTask(prompts.confirm(QStringLiteral("Engellensin mi?"))), expected);
        QCOMPARE(shown, QStringLiteral("Engellensin mi?"));
    }

    void textDialogTrims_data()
    {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("text") << std::optional<QVariant>(QStringLiteral("  ada@example.com \n"))
                              << std::optional<QString>(QStringLiteral("ada@example.com"));
        // Three spaces trim down to an empty text, but the dialog was still accepted: the result
        // holds an empty string and is not nullopt.
        QTest::newRow("only spaces") << std::optional<QVariant>(QStringLiteral("   "))
                                     << std::optional<QString>(QString());
        QTest::newRow("Vazgeç") << std::optional<QVariant>() << std::optional<QString>();
    }
    void textDialogTrims()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(std::optional<QString>, expected);
        DialogPrompts prompts;
        QStringList asked;
        connect(&prompts, &DialogPrompts::textRequested, this,
                [&](PromptReply *reply, const QString &label, const QString &title) {
                    asked = {label, title};
                    // The slot runs inside the emit, so the reply is already answered when the
                    // emitting call returns. An invalid QVariant reads as an empty string, hence
                    // the empty text expected below.
                    reply->accept(QVariant()); // only the first answer counts...
                    answerLater(reply, answer);
                });
        // ...so this is answered at once with an empty text, whatever comes later.
        const auto first
            = velkari::test::runTask(prompts.textDialog(QStringLiteral("E-posta"), QStringLiteral("Başlık")));
        QCOMPARE(first, std::optional<QString>(QString()));
        QCOMPARE(asked, (QStringList{QStringLiteral("E-posta"), QStringLiteral("Başlık")}));

        // Slots run in connection order, so with the first lambda still attached its immediate
        // empty answer would win again over the one under test.
        disconnect(&prompts, &DialogPrompts::textRequested, this, nullptr);
        connect(&prompts, &DialogPrompts::textRequested, this,
                [&](PromptReply *reply, const QString &, const QString &) { answerLater(reply, answer); });
        QCOMPARE(velkari::test::runTask(prompts.textDialog(QStringLiteral("E-posta"), QStringLiteral("Başlık"))),
                 expected);
    }

    void pickUploadReadsTheWholeFile()
    {
        QTemporaryDir dir;
        // The space and the non-ASCII letter check that the name survives the trip through a file
        // URL and comes back decoded.
        const QString path = dir.filePath(QStringLiteral("kanıt resmi.png"));
        QByteArray content(300 * 1024, '\0');
        // The cast keeps the low byte, so i = 37 gives 259 and stores 3. Since 7 is odd, each run
        // of 256 bytes holds every byte value, zero included, and a text conversion or a stop at a
        // zero byte would show.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered bytes to disk before the prompt opens the same path.
        file.close();

        DialogPrompts prompts;
        // Starts at a kind other than the one requested, so the later comparison fails if the slot
        // never ran or the kind was lost.
        Prompts::FileKind askedKind = Prompts::FileKind::Any;
        connect(&prompts, &DialogPrompts::openFileRequested, this, [&](PromptReply *reply, Prompts::FileKind kind) {
            askedKind = kind;
            answerLater(reply, QVariant(QUrl::fromLocalFile(path)));
        });
        const auto picked = velkari::test::runTask(prompts.pickUpload(Prompts::FileKind::Image));
        QVERIFY(picked.has_value());
        QCOMPARE(askedKind, Prompts::FileKind::Image);
        QCOMPARE(picked->fileName, QStringLiteral("kanıt resmi.png"));
        QCOMPARE(picked->bytes, content);
    }

    void pickUploadGivesNothingWithoutAFile_data()
    {
        QTest::addColumn<std::optional<QVariant>>("answer");
        // Number of log lines expected: choosing nothing is silent, while a choice that can't be
        // read leaves one line.
        QTest::addColumn<int>("logLines");
        QTest::newRow("cancelled") << std::optional<QVariant>() << 0;
        // Accepting with an empty URL counts as a cancel, so nothing is logged.
        QTest::newRow("empty answer") << std::optional<QVariant>(QUrl()) << 0;
        QTest::newRow("unreadable file") << std::optional<QVariant>(
            QUrl::fromLocalFile(QStringLiteral("/nonexistent/velkari/a.png")))
                                         << 1;
        // A URL that isn't a local file is refused like an unreadable one, with a log line and no
        // exception.
        QTest::newRow("remote url") << std::optional<QVariant>(QUrl(QStringLiteral("https://example.com/a.png"))) << 1;
    }
    void pickUploadGivesNothingWithoutAFile()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(int, logLines);
        DialogPrompts prompts;
        connect(&prompts, &DialogPrompts::openFileRequested, this,
                [&](PromptReply *reply, Prompts::FileKind) { answerLater(reply, answer); });
        LogCapture log;
        QVERIFY(!velkari::test::runTask(prompts.pickUpload()).has_value());
        QCOMPARE(log.lines().size(), logLines);
        // The guard also keeps first() from being called on an empty list in the silent rows.
        if (logLines)
            QVERIFY2(log.lines().first().startsWith(QStringLiteral("File pick skipped: ")),
                     qPrintable(log.lines().first()));
    }

    void saveFileWritesWhereTheUserChose()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("rapor.pdf"));
        DialogPrompts prompts;
        QUrl suggested;
        connect(&prompts, &DialogPrompts::saveFileRequested, this, [&](PromptReply *reply, const QUrl &suggestion) {
            suggested = suggestion;
            // The chosen target differs from the suggestion on purpose: the bytes must land in the
            // temporary folder, not in the downloads folder.
            answerLater(reply, QVariant(QUrl::fromLocalFile(target)));
        });
        // Of this name only the last part may survive, so "../../etc/rapor.pdf" is suggested as
        // "rapor.pdf".
        QVERIFY(velkari::test::runTask(prompts.saveFile(QStringLiteral("../../etc/rapor.pdf"), "%PDF-1.7")));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.7"));
        // A name from the server cannot steer the suggestion out of the downloads folder.
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QCOMPARE(suggested, QUrl::fromLocalFile(QDir(downloads).filePath(QStringLiteral("rapor.pdf"))));
    }

    void saveFileCancelledOrFailing()
    {
        DialogPrompts prompts;
        // Captured by reference, so the same slot cancels the first save and picks a path for the
        // second, after the assignment below.
        std::optional<QVariant> answer;
        connect(&prompts, &DialogPrompts::saveFileRequested, this,
                [&](PromptReply *reply, const QUrl &) { answerLater(reply, answer); });
        // A cancelled save is an ordinary false, not an exception.
        QCOMPARE(velkari::test::runTask(prompts.saveFile(QStringLiteral("a.txt"), "x")), false);

        // The parent folder doesn't exist, so the file can't be created there.
        answer = QVariant(QUrl::fromLocalFile(QStringLiteral("/nonexistent/velkari/a.txt")));
        // A failed write leaves the coroutine as an exception that runTask passes on, unlike a
        // failed pick, which only logs and gives nothing.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 velkari::test::runTask(prompts.saveFile(QStringLiteral("a.txt"), "x")));
    }

    void promptsGoneWhileTheDialogIsOpen()
    {
        // Held by pointer so the object can be destroyed while its coroutine is still suspended.
        auto prompts = std::make_unique<DialogPrompts>();
        // QPointer turns null when its object is deleted, which lets the check below prove that
        // the reply outlives the prompts.
        QPointer<PromptReply> pending;
        connect(prompts.get(), &DialogPrompts::confirmRequested, this,
                [&](PromptReply *reply, const QString &) { pending = reply; });
        // A QCoro task starts running at once, so the signal has been emitted and pending is set
        // by the time confirm returns.
        auto task = prompts->confirm(QStringLiteral("Sil?"));
        prompts.reset();
        QVERIFY(pending);
        pending->dismiss(); // the view closes its dialog later
        // The dismissal must still finish the coroutine with an empty result, although the object
        // that started it is gone.
        QCOMPARE(velkari::test::runTask(std::move(task)), std::nullopt);
    }
};

// No window is needed, but the zero timers and coroutines need the event loop of a core
// application.
QTEST_GUILESS_MAIN(DialogPromptsTest)
#include "test_dialog_prompts.moc"
