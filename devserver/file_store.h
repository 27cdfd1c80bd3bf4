#pragma once
// Uploaded files on disk under DIR/files. Stored names are random; a name read
// back from the database is still checked before it touches the file system.
#include <QByteArray>
#include <QString>

namespace velkari::devserver {

struct StoredUpload {
    QString storedName;
    QString contentType; // detected from the bytes, not taken from the client
    QString fileType; // "image" for a picture, else "file"
    qint64 size = 0;
};

class FileStore {
public:
    bool setRoot(const QString &dir, QString *error);
    StoredUpload save(const QByteArray &bytes, const QString &originalName); // throws DbError on I/O failure
    QByteArray read(const QString &storedName, bool *ok) const;
    void remove(const QString &storedName);

    static bool isImageType(const QString &contentType);
    static bool isAudioType(const QString &contentType);
    // A file name safe to show and to put in a header: no path, no control characters.
    static QString cleanFileName(const QString &name);

private:
    QString pathOf(const QString &storedName) const;
    QString m_root;
};

} // namespace velkari::devserver
