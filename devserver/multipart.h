#pragma once
// A multipart/form-data reader for untrusted bodies: every structural fault is a
// 400, never a crash; sizes and counts are bounded.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace velkari::devserver {

struct FormPart {
    QString name;
    std::optional<QString> fileName; // present for a file part
    QByteArray contentType;
    QByteArray data;
};

struct FormData {
    QList<FormPart> parts;

    // The text of the first text field with this name (file parts are skipped).
    std::optional<QString> text(const QString &name) const;
    const FormPart *file(const QString &name) const;
};

// Throws HttpError 400 when the content type or the body is not a well-formed form.
FormData parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace velkari::devserver
