#pragma once
#include "prompt_reply.h"
#include "prompts.h"

#include <QUrl>
#include <memory>

namespace velkari {

// Prompts answered by the view: each request is a signal carrying a
// PromptReply that the QML side (PromptsHost) answers from a real dialog or
// file picker. The file content is read and written here, not in QML.
// A request that no view listens to is answered with nothing.
class DialogPrompts : public Prompts {
    Q_OBJECT
    QML_ELEMENT

public:
    using Prompts::Prompts;

    QCoro::Task<std::optional<bool>> confirm(QString message) override;
    QCoro::Task<std::optional<QString>> textDialog(QString label, QString title) override;
    QCoro::Task<std::optional<QStringList>> formDialog(QString title, QString highlight, QList<FormField> fields,
                                                       QString acceptLabel) override;
    QCoro::Task<std::optional<PickedFile>> pickUpload(FileKind kind = FileKind::Any) override;
    QCoro::Task<bool> saveFile(QString suggestedName, QByteArray bytes) override;
    QCoro::Task<bool> saveFileCopy(QString suggestedName, QString sourcePath) override;
    void showSnack(const QString &message, bool isError = false) override;

signals:
    void confirmRequested(velkari::PromptReply *reply, const QString &message);
    void textRequested(velkari::PromptReply *reply, const QString &label, const QString &title);
    // `fields`: one map {label, hidden} per field; answered with the list of entries.
    void formRequested(velkari::PromptReply *reply, const QString &title, const QString &highlight,
                       const QVariantList &fields, const QString &acceptLabel);
    // Answered with the chosen file's URL.
    void openFileRequested(velkari::PromptReply *reply, velkari::Prompts::FileKind kind);
    // Answered with the chosen target's URL; the suggestion is the name in the downloads folder.
    void saveFileRequested(velkari::PromptReply *reply, const QUrl &suggestedFile);
    void snackRequested(const QString &message, bool isError);

private:
    struct DeleteLater {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    using ReplyPtr = std::unique_ptr<PromptReply, DeleteLater>;

    bool hasView(const QMetaMethod &signal, const char *what) const;
    static ReplyPtr newReply();
    static QCoro::Task<std::optional<QVariant>> answerOf(ReplyPtr reply);
    // The local path the user chose in the save dialog, or nothing when cancelled.
    QCoro::Task<std::optional<QString>> chooseSaveTarget(QString suggestedName);
};

} // namespace velkari
