#pragma once
// The outcome of a server call that succeeded, and a file to upload.
#include <QByteArray>
#include <QString>
#include <optional>

namespace velkari {

template <typename T> struct ApiResult {
    QString message;
    std::optional<T> data;
};

template <> struct ApiResult<void> {
    QString message;
};

struct UploadFile {
    QString fieldName;
    QString fileName;
    QByteArray bytes;
    // The part's media type when the client knows it (a pasted picture);
    // empty sends application/octet-stream and leaves it to the server.
    QString contentType = {};

    // The same content under another form field (each upload names its own).
    UploadFile withFieldName(const QString &field) const { return UploadFile{field, fileName, bytes, contentType}; }
};

} // namespace velkari
