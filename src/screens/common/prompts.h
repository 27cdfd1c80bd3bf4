#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

// A file the user picked, read whole into memory.
struct PickedFile {
    QString fileName;
    QByteArray bytes;
    QString contentType = {}; // known only for what the client made itself (a pasted picture)
};

// One text field of a form dialog.
struct FormField {
    QString label;
    bool hidden = false; // typed text shown as dots
};

// Everything a screen flow asks of the user or shows to the user outside its
// own view: dialogs, file pickers and snack bars. The views implement it with
// real dialogs (DialogPrompts); tests script the answers.
class Prompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Prompts is an interface")

public:
    enum class FileKind { Any, Image, Audio };
    Q_ENUM(FileKind)

    using QObject::QObject;

    // "Onay" dialog: true for "Onayla", false for "Vazgeç", nothing when dismissed.
    virtual QCoro::Task<std::optional<bool>> confirm(QString message) = 0;
    // One-field dialog: the trimmed text for "Tamam" (may be empty), nothing for "Vazgeç".
    virtual QCoro::Task<std::optional<QString>> textDialog(QString label, QString title) = 0;
    // Dialog with a title, an optional highlighted line (empty: none), the
    // fields one under the other (empty at first) and the buttons "Vazgeç" and
    // `acceptLabel`: the entries exactly as typed, in field order, for the
    // accepting button; nothing for "Vazgeç" or any other way of closing.
    virtual QCoro::Task<std::optional<QStringList>> formDialog(QString title, QString highlight,
                                                               QList<FormField> fields, QString acceptLabel)
        = 0;
    // Platform picker for one file; nothing when cancelled or unreadable (never throws).
    virtual QCoro::Task<std::optional<PickedFile>> pickUpload(FileKind kind = FileKind::Any) = 0;
    // Platform save dialog; false when cancelled, throws when the bytes cannot be written.
    virtual QCoro::Task<bool> saveFile(QString suggestedName, QByteArray bytes) = 0;
    // The same for content that waits in a local file (a download): copied to
    // the chosen place, so it never sits whole in memory. The default reads it
    // into memory and calls saveFile.
    virtual QCoro::Task<bool> saveFileCopy(QString suggestedName, QString sourcePath);
    // Floating snack bar; red for errors.
    virtual void showSnack(const QString &message, bool isError = false) = 0;
};

// Shows the snack through the prompts; without any, the text becomes one debug-log line.
void showSnackOrLog(Prompts *prompts, const QString &message, bool isError);

} // namespace velkari
