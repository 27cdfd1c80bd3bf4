/*
 * Turns each prompt into a signal for the view and suspends a coroutine until the view answers. A
 * request checks that a view is connected, creates a reply, emits it as a raw pointer and then
 * moves its ownership into answerOf, which waits. An empty optional stands for a refused dialog as
 * well as for no view at all. For files the view supplies only a URL; reading and writing happen
 * here once the wait is over.
 */
#include "dialog_prompts.h"

#include "local_files.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJSEngine>
#include <QMetaMethod>
#include <QCoroSignal>

namespace velkari {

// Has to run before a reply is made: with nobody connected, nothing would finish the reply and the
// coroutine would wait forever.
bool DialogPrompts::hasView(const QMetaMethod &signal, const char *what) const
{
    if (isSignalConnected(signal))
        return true;
    qDebug().noquote() << QStringLiteral("%1 skipped: no view shows prompts").arg(QLatin1String(what));
    return false;
}

DialogPrompts::ReplyPtr DialogPrompts::newReply()
{
    // Owned by the waiting coroutine, not by the prompts: a reply outlives a
    // prompts object that goes away while its dialog is still open.
    ReplyPtr reply(new PromptReply);
    // The reply has no parent, so the QML engine could otherwise claim it and collect it while the
    // coroutine still holds it.
    QJSEngine::setObjectOwnership(reply.get(), QJSEngine::CppOwnership);
    return reply;
}

QCoro::Task<std::optional<QVariant>> DialogPrompts::answerOf(ReplyPtr reply)
{
    // A view may answer while the request signal is still being emitted. Then finished has already
    // fired, and waiting for it would never end.
    if (!reply->done())
        co_await qCoro(reply.get(), &PromptReply::finished);
    if (!reply->accepted())
        co_return std::nullopt;
    co_return reply->value();
}

// An empty result means no answer was accepted; false means the view accepted with a value that
// converts to false.
QCoro::Task<std::optional<bool>> DialogPrompts::confirm(QString message)
{
    if (!hasView(QMetaMethod::fromSignal(&DialogPrompts::confirmRequested), "Confirmation"))
        co_return std::nullopt;
    auto reply = newReply();
    emit confirmRequested(reply.get(), message);
    const auto answer = co_await answerOf(std::move(reply));
    if (!answer)
        co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<QString>> DialogPrompts::textDialog(QString label, QString title)
{
    if (!hasView(QMetaMethod::fromSignal(&DialogPrompts::textRequested), "Text dialog"))
        co_return std::nullopt;
    auto reply = newReply();
    emit textRequested(reply.get(), label, title);
    const auto answer = co_await answerOf(std::move(reply));
    if (!answer)
        co_return std::nullopt;
    // Accepting with a blank field gives an empty string, which callers can tell apart from a
    // cancelled dialog.
    co_return answer->toString().trimmed();
}

QCoro::Task<std::optional<QStringList>> DialogPrompts::formDialog(QString title, QString highlight,
                                                                  QList<FormField> fields, QString acceptLabel)
{
    if (!hasView(QMetaMethod::fromSignal(&DialogPrompts::formRequested), "Form dialog"))
        co_return std::nullopt;
    QVariantList described;
    for (const FormField &field : fields)
        described.append(QVariantMap{{QStringLiteral("label"), field.label}, {QStringLiteral("hidden"), field.hidden}});
    auto reply = newReply();
    emit formRequested(reply.get(), title, highlight, described, acceptLabel);
    const auto answer = co_await answerOf(std::move(reply));
    if (!answer)
        co_return std::nullopt;
    // Exactly one entry per field, whatever the view handed back.
    QStringList entries = answer->toStringList();
    // Missing entries become empty strings and extra ones are cut: three fields answered with two
    // entries give a blank third, so callers can index by field.
    entries.resize(fields.size());
    co_return entries;
}

QCoro::Task<std::optional<PickedFile>> DialogPrompts::pickUpload(FileKind kind)
{
    if (!hasView(QMetaMethod::fromSignal(&DialogPrompts::openFileRequested), "File pick"))
        co_return std::nullopt;
    auto reply = newReply();
    emit openFileRequested(reply.get(), kind);
    const auto answer = co_await answerOf(std::move(reply));
    const QUrl url = answer ? answer->toUrl() : QUrl();
    // Cancelling and accepting without a file both end here.
    if (url.isEmpty())
        co_return std::nullopt;
    QString error;
    std::optional<PickedFile> picked = readLocalUpload(url, nullptr, &error);
    // A failed read is only logged; the caller gets the same empty result as for a cancelled pick.
    if (!picked)
        qDebug().noquote() << QStringLiteral("File pick skipped: ") + error;
    co_return picked;
}

QCoro::Task<std::optional<QString>> DialogPrompts::chooseSaveTarget(QString suggestedName)
{
    if (!hasView(QMetaMethod::fromSignal(&DialogPrompts::saveFileRequested), "File save"))
        co_return std::nullopt;
    auto reply = newReply();
    // The name comes from the server: only its last part may steer the suggestion.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A suggestion such as "../x/a.pdf" is cut to "a.pdf" and so stays in the downloads folder.
    const QString name = QFileInfo(suggestedName).fileName();
    emit saveFileRequested(reply.get(), QUrl::fromLocalFile(QDir(folder).filePath(name)));
    const auto answer = co_await answerOf(std::move(reply));
    const QUrl url = answer ? answer->toUrl() : QUrl();
    if (url.isEmpty())
        co_return std::nullopt;
    // Unlike cancelling, a remote target throws, and the exception reaches whoever awaits the
    // save.
    if (!url.isLocalFile())
        throw std::runtime_error(("Not a local file: " + url.toString()).toStdString());
    co_return url.toLocalFile();
}

// The bytes are taken by value because they are used after the wait, when a reference to the
// caller's data might no longer hold. False means no target was chosen.
QCoro::Task<bool> DialogPrompts::saveFile(QString suggestedName, QByteArray bytes)
{
    const std::optional<QString> target = co_await chooseSaveTarget(suggestedName);
    if (!target)
        co_return false;
    writeWholeFile(*target, bytes);
    co_return true;
}

// The source is copied only after the user has answered, so it must still exist by then.
QCoro::Task<bool> DialogPrompts::saveFileCopy(QString suggestedName, QString sourcePath)
{
    const std::optional<QString> target = co_await chooseSaveTarget(suggestedName);
    if (!target)
        co_return false;
    copyWholeFile(sourcePath, *target);
    co_return true;
}

void DialogPrompts::showSnack(const QString &message, bool isError)
{
    // Nothing waits on a snack, so without a view the message just goes to the log, without its
    // error flag.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DialogPrompts::snackRequested))) {
        qDebug().noquote() << message;
        return;
    }
    emit snackRequested(message, isError);
}

} // namespace velkari
