#pragma once
// The composer's input: the typed text and the picked file, kept until the
// page reports that the message was stored. A refused or cancelled send keeps
// both; text typed while the send ran, or a file picked meanwhile, survives a
// good one. A file comes from the picker, a pasted picture or a drop on the
// page. While a send with a file runs, the upload's progress shows and the
// upload can be cancelled until its last byte is out. With the "keepDrafts"
// preference, text and file wait in the controller's drafts for the user to
// come back to the conversation.
#include "conversation_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QMimeData;

namespace velkari {

class ComposerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        velkari::ConversationState *conversation READ conversation WRITE setConversation NOTIFY conversationChanged)
    Q_PROPERTY(velkari::Prompts *prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasPickedFile READ hasPickedFile NOTIFY pickedFileChanged)
    Q_PROPERTY(QString pickedFileName READ pickedFileName NOTIFY pickedFileChanged)
    // A send with a file runs; its upload is `uploadPercent` % done.
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadChanged)
    Q_PROPERTY(int uploadPercent READ uploadPercent NOTIFY uploadChanged)
    // Until the last byte is out: after that the server may already hold the message.
    Q_PROPERTY(bool canCancelUpload READ canCancelUpload NOTIFY uploadChanged)

public:
    explicit ComposerState(QObject *parent = nullptr);

    ConversationState *conversation() const { return m_conversation; }
    void setConversation(ConversationState *conversation);
    Prompts *prompts() const { return m_prompts; }
    void setPrompts(Prompts *prompts);
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool hasPickedFile() const { return m_picked.has_value(); }
    QString pickedFileName() const { return m_picked ? m_picked->fileName : QString(); }
    std::optional<PickedFile> pickedFile() const { return m_picked; }
    bool uploading() const { return m_upload != nullptr; }
    int uploadPercent() const { return m_uploadPercent; }
    bool canCancelUpload() const;

    Q_INVOKABLE velkari::Operation *pickFile();
    Q_INVOKABLE void removePickedFile();
    Q_INVOKABLE velkari::Operation *send();
    Q_INVOKABLE void cancelUpload();
    // Ctrl+V in the field: a picture on the clipboard (with no text) becomes
    // the picked file. False when there is none: the field pastes as usual.
    Q_INVOKABLE bool pastePicture();
    // Whether the clipboard holds a picture that pastePicture() would take.
    Q_INVOKABLE bool canPastePicture() const;
    // Files dropped on the page: the first one that can be read is picked.
    Q_INVOKABLE void dropFiles(const QList<QUrl> &urls);

    QCoro::Task<void> pickFlow();
    QCoro::Task<void> sendFlow();
    // For tests and drops: makes `file` the picked file.
    void setPickedFile(std::optional<PickedFile> file);
    // pastePicture() over given clipboard content.
    bool pastePictureFrom(const QMimeData *data);

signals:
    void conversationChanged();
    void promptsChanged();
    void textChanged();
    void pickedFileChanged();
    void uploadChanged();

private:
    void snack(const QString &message, bool isError);
    bool takePicture(std::optional<PickedFile> picture);
    ComposerDrafts *keptDrafts() const;
    void followDraftKey();
    void keepDraft();
    ComposerDraft draft() const;
    void setUploadProgress(qint64 sent, qint64 total);
    void endUpload();

    QPointer<ConversationState> m_conversation;
    QPointer<Prompts> m_prompts;
    QMetaObject::Connection m_keyWatch;
    QString m_draftKey; // the conversation whose draft this composer holds
    QString m_text;
    std::optional<PickedFile> m_picked;
    int m_pickSerial = 0; // which pick m_picked came from
    std::shared_ptr<RequestControl> m_upload; // the running upload
    int m_uploadPercent = 0;
    bool m_uploadComplete = false; // its last byte is out
};

} // namespace velkari
