#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace velkari {

// Whole content of a local file, or nothing with the reason in *error.
std::optional<QByteArray> readWholeFile(const QString &path, QString *error);

// Replaces the file with the bytes in one step; throws std::runtime_error
// with the reason when that fails, leaving any existing file untouched.
void writeWholeFile(const QString &path, const QByteArray &bytes);

// Replaces the file at `target` with a copy of `source`, read and written in
// pieces; throws std::runtime_error with the reason, leaving `target` untouched.
void copyWholeFile(const QString &source, const QString &target);

} // namespace velkari
