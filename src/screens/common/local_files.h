#pragma once
#include "prompts.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace velkari {

// Why a file offered for an upload was not taken.
enum class UploadRefusal { NotLocal, Folder, Unreadable };

// The file at `url` read whole, as the picker and a drop take one; or nothing
// with the reason in *refusal and the system's text (English) in *error.
std::optional<PickedFile> readLocalUpload(const QUrl &url, UploadRefusal *refusal, QString *error);

// Whole content of a local file, or nothing with the reason in *error.
std::optional<QByteArray> readWholeFile(const QString &path, QString *error);

// Replaces the file with the bytes in one step; throws std::runtime_error
// with the reason when that fails, leaving any existing file untouched.
void writeWholeFile(const QString &path, const QByteArray &bytes);

// Replaces the file at `target` with a copy of `source`, read and written in
// pieces; throws std::runtime_error with the reason, leaving `target` untouched.
void copyWholeFile(const QString &source, const QString &target);

} // namespace velkari
