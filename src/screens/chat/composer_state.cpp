#include "composer_state.h"

#include "operation.h"

namespace velkari {

ComposerState::ComposerState(QObject *parent)
    : QObject(parent)
{
}

void ComposerState::setConversation(ConversationState *conversation)
{
    if (conversation == m_conversation)
        return;
    m_conversation = conversation;
    emit conversationChanged();
}

void ComposerState::setPrompts(Prompts *prompts)
{
    if (prompts == m_prompts)
        return;
    m_prompts = prompts;
    emit promptsChanged();
}

void ComposerState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void ComposerState::setPickedFile(std::optional<PickedFile> file)
{
    m_picked = std::move(file);
    ++m_pickSerial;
    emit pickedFileChanged();
}

void ComposerState::removePickedFile()
{
    if (m_picked)
        setPickedFile(std::nullopt);
}

Operation *ComposerState::pickFile()
{
    return Operation::start(pickFlow());
}

Operation *ComposerState::send()
{
    return Operation::start(sendFlow());
}

QCoro::Task<void> ComposerState::pickFlow()
{
    QPointer<ComposerState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    std::optional<PickedFile> picked = co_await prompts->pickUpload(Prompts::FileKind::Any);
    // Nothing picked: the earlier file stays.
    if (!self || !picked)
        co_return;
    setPickedFile(std::move(picked));
}

QCoro::Task<void> ComposerState::sendFlow()
{
    QPointer<ComposerState> self(this);
    QPointer<ConversationState> conversation = m_conversation;
    const QString typed = m_text;
    const QString trimmed = typed.trimmed();
    if (!conversation || conversation->sending() || (trimmed.isEmpty() && !m_picked))
        co_return;
    const int serial = m_pickSerial;
    std::optional<UploadFile> file;
    if (m_picked)
        file = UploadFile{QStringLiteral("file"), m_picked->fileName, m_picked->bytes};
    const bool stored = co_await conversation->send(trimmed, std::move(file));
    if (!self || !stored)
        co_return;
    if (m_text == typed)
        setText(QString());
    if (m_pickSerial == serial)
        removePickedFile();
}

} // namespace velkari
