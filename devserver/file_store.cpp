/*
 * Stores uploads as flat files under random names, and works out a content type that is fit to
 * serve later. save() returns the name and type for the caller to keep in the database. read() and
 * remove() take that name back and pass it through pathOf(), which yields an empty path for a
 * malformed one. setRoot() has to run first.
 */
#include "file_store.h"

#include "crypto.h"
#include "database.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>

namespace velkari::devserver {

bool FileStore::setRoot(const QString &dir, QString *error)
{
    m_root = QDir(dir).absoluteFilePath(QStringLiteral("files"));
    if (!QDir().mkpath(m_root)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(m_root);
        return false;
    }
    return true;
}

QString FileStore::pathOf(const QString &storedName) const
{
    // No dot or slash can match, so a name cannot lead out of the root directory.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    if (!valid.match(storedName).hasMatch())
        return {};
    return m_root + QLatin1Char('/') + storedName;
}

StoredUpload FileStore::save(const QByteArray &bytes, const QString &originalName)
{
    StoredUpload out;
    // 18 random bytes give 24 characters, within the 16 to 64 that pathOf() accepts.
    out.storedName = crypto::randomToken(18);
    static QMimeDatabase mimes;
    const auto mime = mimes.mimeTypeForFileNameAndData(cleanFileName(originalName), bytes);
    // Trust the bytes for pictures: a renamed text file must not be served inline as one.
    const auto byContent = mimes.mimeTypeForData(bytes);
    // Three cases: picture bytes decide the type themselves; a name that claims a picture without
    // such bytes gives octet-stream; anything else keeps the combined guess.
    out.contentType = isImageType(byContent.name()) ? byContent.name()
        : isImageType(mime.name())                  ? QStringLiteral("application/octet-stream")
                                                    : mime.name();
    out.fileType = isImageType(out.contentType) ? QStringLiteral("image") : QStringLiteral("file");
    out.size = bytes.size();
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial upload under the stored name.
    QSaveFile f(pathOf(out.storedName));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw DbError("cannot store an upload");
    return out;
}

// ok tells an empty file, which is a success, from a missing or malformed name.
QByteArray FileStore::read(const QString &storedName, bool *ok) const
{
    *ok = false;
    const QString path = pathOf(storedName);
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    *ok = true;
    return f.readAll();
}

void FileStore::remove(const QString &storedName)
{
    const QString path = pathOf(storedName);
    if (!path.isEmpty())
        QFile::remove(path);
}

bool FileStore::isImageType(const QString &contentType)
{
    static const QStringList images
        = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
           QStringLiteral("image/webp"), QStringLiteral("image/bmp")};
    return images.contains(contentType);
}

bool FileStore::isAudioType(const QString &contentType)
{
    return contentType.startsWith(QLatin1String("audio/"));
}

QString FileStore::cleanFileName(const QString &name)
{
    QString base = name;
    // Windows paths are cut too: C:\tmp\a.png becomes a.png.
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.section(QLatin1Char('/'), -1);
    QString out;
    for (const QChar c : base) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QLatin1Char('"'))
            continue;
        out.append(c);
    }
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    // Keeps the end, so the extension survives the cut.
    if (out.size() > 200)
        out = out.right(200);
    return out.isEmpty() ? QStringLiteral("dosya") : out;
}

} // namespace velkari::devserver
