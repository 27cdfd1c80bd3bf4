#pragma once
// The composer's input: the typed text and the picked file, kept until the
// page reports that the message was stored. A refused send keeps both; text
// typed while the send ran, or a file picked meanwhile, survives a good one.
#include "conversation_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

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

    Q_INVOKABLE velkari::Operation *pickFile();
    Q_INVOKABLE void removePickedFile();
    Q_INVOKABLE velkari::Operation *send();

    QCoro::Task<void> pickFlow();
    QCoro::Task<void> sendFlow();
    // For tests and drops: makes `file` the picked file.
    void setPickedFile(std::optional<PickedFile> file);

signals:
    void conversationChanged();
    void promptsChanged();
    void textChanged();
    void pickedFileChanged();

private:
    QPointer<ConversationState> m_conversation;
    QPointer<Prompts> m_prompts;
    QString m_text;
    std::optional<PickedFile> m_picked;
    int m_pickSerial = 0; // which pick m_picked came from
};

} // namespace velkari
