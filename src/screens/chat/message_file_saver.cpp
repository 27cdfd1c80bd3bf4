/*
 * Turns a message's attachment into a file of the user's choice. The suggested name is first
 * reduced to one that Windows accepts, then the download goes into a temporary file that the save
 * dialog copies from. Failures along the way are caught and shown once at the end.
 */
#include "message_file_saver.h"

#include "chat_message_model.h"
#include "models/failure_text.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <stdexcept>

namespace velkari {

namespace {
// These characters reorder displayed text: "a", U+202E, "gpj.exe" would show as "aexe.jpg".
bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isReservedDeviceName(const QString &name)
{
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // "nul.txt" names the device as well.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return reserved.match(stem).hasMatch();
}

constexpr int kMaxNameLength = 180;
} // namespace

QString safeFileName(const QString &suggested)
{
    const QString fallback = QStringLiteral("Dosya eki");
    QString last = suggested;
    // The later separator of either kind wins: in "a/b\c.txt" they sit at 1 and 3, leaving
    // "c.txt".
    const qsizetype cut = std::max(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        last = last.mid(cut + 1);

    QString clean;
    clean.reserve(last.size());
    for (const char32_t c : last.toUcs4()) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || isBidiControl(c))
            continue;
        // The range test must precede the cast: U+013C cut to one byte would be 0x3C, a "<".
        if (c < 0x80 && QByteArrayView("<>:\"/\\|?*").contains(char(c)))
            clean.append(QLatin1Char('_'));
        else
            clean.append(QString::fromUcs4(&c, 1));
    }
    clean = clean.trimmed();
    // Dots and spaces can alternate, so "a. ." needs several rounds to become "a".
    while (!clean.isEmpty() && (clean.endsWith(QLatin1Char('.')) || clean.endsWith(QLatin1Char(' '))))
        clean.chop(1);
    if (clean.isEmpty())
        return fallback;
    if (isReservedDeviceName(clean))
        clean.prepend(QLatin1Char('_'));
    if (clean.size() > kMaxNameLength) {
        // Keep a short extension so the file still opens with its program.
        const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
        // The limit of 16 counts the dot, and a leading dot starts no extension. A 200-character
        // name ending in ".pdf" keeps 176 characters plus those 4.
        const QString extension = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        clean = clean.left(kMaxNameLength - extension.size()).trimmed() + extension;
    }
    return clean;
}

QCoro::Task<void> saveMessageFile(QPointer<VelkariApi> api, QPointer<Prompts> prompts, ChatMessage message)
{
    const std::optional<QString> url = message.downloadUrl() ? message.downloadUrl() : message.mediaUrl();
    if (!url || !prompts)
        co_return;
    const QString name = safeFileName(ChatMessageModel::fileLabel(message));
    std::exception_ptr failure;
    bool saved = false;
    try {
        if (!api)
            throw std::logic_error("no API client");
        QTemporaryFile download;
        if (!download.open())
            throw std::runtime_error(("Cannot open a temporary file: " + download.errorString()).toStdString());
        // The bytes go to disk as they arrive; only the file waits for the dialog.
        co_await api->download(*url, &download);
        // The copy is made by file name, so bytes still buffered in this object would be missing
        // from it.
        if (!download.flush())
            throw std::runtime_error(("Cannot write the download: " + download.errorString()).toStdString());
        if (!prompts)
            co_return;
        // Awaited inside the try block because the temporary file is deleted when download goes
        // out of scope.
        const bool chosen = co_await prompts->saveFileCopy(name, download.fileName());
        saved = chosen;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!prompts)
        co_return;
    if (failure)
        prompts->showSnack(screenFailureMessage(failure), true);
    else if (saved)
        prompts->showSnack(QStringLiteral("Dosya kaydedildi."), false);
}

} // namespace velkari
