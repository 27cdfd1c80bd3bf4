/*
 * Reads, writes and copies whole local files, reporting failures in two ways. The readers return
 * nothing and fill optional out-pointers, while the writers throw std::runtime_error. Both writers
 * go through QSaveFile, so the target is replaced only at commit() and an early throw discards the
 * partial data.
 */
#include "local_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace velkari {

std::optional<QByteArray> readWholeFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so a read that broke off shows only in error().
    // An empty file is a success and gives an empty array.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

std::optional<PickedFile> readLocalUpload(const QUrl &url, UploadRefusal *refusal, QString *error)
{
    const auto refuse = [&](UploadRefusal why, const QString &text) -> std::optional<PickedFile> {
        if (refusal)
            *refusal = why;
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!url.isLocalFile())
        return refuse(UploadRefusal::NotLocal, QStringLiteral("not a local file: ") + url.toString());
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // Tested before the read so that a folder gets its own refusal instead of Unreadable.
    if (info.isDir())
        return refuse(UploadRefusal::Folder, QStringLiteral("a folder: ") + path);
    QString reason;
    std::optional<QByteArray> bytes = readWholeFile(path, &reason);
    if (!bytes)
        return refuse(UploadRefusal::Unreadable, reason);
    return PickedFile{info.fileName(), std::move(*bytes)};
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The chain stops at the first failure, so commit() is reached only after every byte was
    // accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
}

void copyWholeFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read " + source + ": " + in.errorString()).toStdString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot write " + target + ": " + out.errorString()).toStdString());
    QByteArray chunk;
    // Holds at most 256 KiB at a time: a 600 KiB file goes over as 256, 256 and 88.
    while (!(chunk = in.read(256 * 1024)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throw std::runtime_error(("Cannot write " + target + ": " + out.errorString()).toStdString());
    }
    // An empty read ends the loop both at the end of the file and on an error. Without this check
    // a truncated copy would be committed over the target.
    if (in.error() != QFileDevice::NoError)
        throw std::runtime_error(("Cannot read " + source + ": " + in.errorString()).toStdString());
    if (!out.commit())
        throw std::runtime_error(("Cannot write " + target + ": " + out.errorString()).toStdString());
}

} // namespace velkari
