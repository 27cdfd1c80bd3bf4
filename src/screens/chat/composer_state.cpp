/*
 * Holds the text and single file of a message being written and sends them through the
 * conversation. Picker, paste and drop all end in setPickedFile; it and setText pass each change
 * on to keepDraft, which stores it under m_draftKey when drafts are kept. sendFlow takes a
 * snapshot before it waits and afterwards clears only what still matches. While a file is being
 * sent, m_upload holds the control behind the progress and cancel properties.
 */
#include "composer_state.h"

#include "controller/screen_services.h"
#include "controller/session_state.h"

#include "api/request_control.h"
#include "clipboard_picture.h"
#include "local_files.h"
#include "models/debug_log.h"
#include "operation.h"

#include <QFileInfo>
#include <algorithm>

namespace velkari {

namespace {
QString refusalText(UploadRefusal refusal, const QUrl &url)
{
    switch (refusal) {
    case UploadRefusal::NotLocal:
        return QStringLiteral("Yalnızca bu bilgisayardaki dosyalar eklenebilir.");
    case UploadRefusal::Folder:
        return QStringLiteral("Klasör eklenemez. Bir dosya bırak.");
    case UploadRefusal::Unreadable:
        // Leaves the switch for the general text below, which names the file.
        break;
    }
    return QStringLiteral("\"%1\" okunamadı.").arg(QFileInfo(url.toLocalFile()).fileName());
}
} // namespace

ComposerState::ComposerState(QObject *parent)
    : QObject(parent)
{
}

void ComposerState::setConversation(ConversationState *conversation)
{
    if (conversation == m_conversation)
        return;
    // The old conversation may live on; its key changes must no longer reach this composer.
    disconnect(m_keyWatch);
    m_conversation = conversation;
    if (conversation)
        m_keyWatch = connect(conversation, &ConversationState::draftKeyChanged, this, &ComposerState::followDraftKey);
    emit conversationChanged();
    // The new conversation may already have its key, in which case no change signal would follow.
    followDraftKey();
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
    keepDraft();
}

void ComposerState::setPickedFile(std::optional<PickedFile> file)
{
    m_picked = std::move(file);
    // Counts removals as well as picks, so sendFlow can tell a file picked during the send from
    // the one it sent, even if name and bytes are equal.
    ++m_pickSerial;
    emit pickedFileChanged();
    keepDraft();
}

void ComposerState::removePickedFile()
{
    if (m_picked)
        setPickedFile(std::nullopt);
}

void ComposerState::snack(const QString &message, bool isError)
{
    showSnackOrLog(m_prompts, message, isError);
}

// ---------------------------------------------------------------- drafts

ComposerDrafts *ComposerState::keptDrafts() const
{
    ControllerParts *controller = m_conversation ? m_conversation->controller() : nullptr;
    // Signed out, a page still on its way down keeps nothing for the next account.
    if (!controller || !controller->session()->signedIn() || !controller->services()->preferences()->keepDrafts())
        return nullptr;
    return controller->services()->drafts();
}

ComposerDraft ComposerState::draft() const
{
    ComposerDraft out{m_text, std::nullopt};
    if (m_picked)
        out.file = UploadFile{QString(), m_picked->fileName, m_picked->bytes, m_picked->contentType};
    return out;
}

void ComposerState::followDraftKey()
{
    const QString key = m_conversation ? m_conversation->draftKey() : QString();
    if (key == m_draftKey)
        return;
    // Must come before the restoring below: setText and setPickedFile call keepDraft, which writes
    // under this key. With the old key still set, the restored draft would land in the previous
    // conversation.
    m_draftKey = key;
    ComposerDrafts *drafts = keptDrafts();
    if (key.isEmpty() || !drafts)
        return;
    const std::optional<ComposerDraft> kept = drafts->draft(key);
    if (!kept)
        return;
    // This may already store a draft without the kept file. The file is not lost, because `kept`
    // is a local copy that is read next.
    setText(kept->text);
    if (kept->file)
        setPickedFile(PickedFile{kept->file->fileName, kept->file->bytes, kept->file->contentType});
}

void ComposerState::keepDraft()
{
    if (ComposerDrafts *drafts = keptDrafts())
        drafts->keep(m_draftKey, draft());
}

// ---------------------------------------------------------------- files

Operation *ComposerState::pickFile()
{
    return Operation::start(pickFlow());
}

QCoro::Task<void> ComposerState::pickFlow()
{
    QPointer<ComposerState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    // The composer can be destroyed while the picker is open, hence the check of `self` before
    // touching members.
    std::optional<PickedFile> picked = co_await prompts->pickUpload(Prompts::FileKind::Any);
    // Nothing picked: the earlier file stays.
    if (!self || !picked)
        co_return;
    setPickedFile(std::move(picked));
}

bool ComposerState::pastePicture()
{
    return takePicture(pictureFromClipboard());
}

bool ComposerState::canPastePicture() const
{
    return clipboardHasPicture();
}

bool ComposerState::pastePictureFrom(const QMimeData *data)
{
    return takePicture(pictureFromMimeData(data));
}

bool ComposerState::takePicture(std::optional<PickedFile> picture)
{
    if (!picture)
        return false;
    setPickedFile(std::move(picture));
    return true;
}

void ComposerState::dropFiles(const QList<QUrl> &urls)
{
    std::optional<UploadRefusal> firstRefusal;
    QUrl refused;
    // Stops at the first readable file. For a folder followed by a readable file, the folder is
    // only logged, the file is picked, and the message about one file per message shows because
    // two were dropped.
    for (const QUrl &url : urls) {
        UploadRefusal refusal = UploadRefusal::Unreadable;
        QString error;
        std::optional<PickedFile> file = readLocalUpload(url, &refusal, &error);
        if (!file) {
            debugLog(QStringLiteral("Dropped file skipped: ") + error);
            // Only the first refusal is kept, and it is shown only if no file could be read.
            if (!firstRefusal) {
                firstRefusal = refusal;
                refused = url;
            }
            continue;
        }
        // Copied now, because the file is moved away on the next line.
        const QString name = file->fileName;
        setPickedFile(std::move(file));
        // One file goes with a message: the user hears which one.
        if (urls.size() > 1)
            snack(QStringLiteral("Bir mesaja tek dosya eklenebilir: \"%1\" eklendi.").arg(name), false);
        return;
    }
    if (firstRefusal)
        snack(refusalText(*firstRefusal, refused), true);
}

// ---------------------------------------------------------------- sending

Operation *ComposerState::send()
{
    return Operation::start(sendFlow());
}

bool ComposerState::canCancelUpload() const
{
    return m_upload && !m_upload->aborted() && !m_uploadComplete;
}

void ComposerState::cancelUpload()
{
    // The send may end inside abort(): this reference keeps the control alive.
    const std::shared_ptr<RequestControl> upload = m_upload;
    if (upload && canCancelUpload())
        upload->abort();
}

void ComposerState::setUploadProgress(qint64 sent, qint64 total)
{
    // Rounds down: 512 of 2048 bytes give 25, and 999 of 1000 give 99, so 100 does not show before
    // the last byte.
    const int percent = int(std::clamp<qint64>(sent * 100 / total, 0, 100));
    const bool complete = sent >= total;
    // Reports that move neither value are dropped, which spares the bindings a signal for every
    // small step.
    if (percent == m_uploadPercent && complete == m_uploadComplete)
        return;
    m_uploadPercent = percent;
    m_uploadComplete = complete;
    emit uploadChanged();
}

void ComposerState::endUpload()
{
    // Without a control, uploading() and canCancelUpload() both turn false; the one signal below
    // covers them and the percentage.
    m_upload.reset();
    m_uploadPercent = 0;
    m_uploadComplete = false;
    emit uploadChanged();
}

QCoro::Task<void> ComposerState::sendFlow()
{
    QPointer<ComposerState> self(this);
    QPointer<ConversationState> conversation = m_conversation;
    // Fetched before the wait, since the composer that leads to the drafts may be gone afterwards.
    QPointer<ComposerDrafts> drafts = keptDrafts();
    const QString key = m_draftKey;
    const QString typed = m_text;
    const QString trimmed = typed.trimmed();
    // Text of spaces alone trims to nothing and is not sent, unless a file goes with it.
    if (!conversation || conversation->sending() || (trimmed.isEmpty() && !m_picked))
        co_return;
    const int serial = m_pickSerial;
    const ComposerDraft sent = draft();
    std::optional<UploadFile> file;
    std::shared_ptr<RequestControl> control;
    if (m_picked) {
        file = UploadFile{QStringLiteral("file"), m_picked->fileName, m_picked->bytes, m_picked->contentType};
        // The callback holds the composer weakly, so a report arriving after the page closed is
        // ignored.
        control = std::make_shared<RequestControl>([self](qint64 bytesSent, qint64 total) {
            if (self)
                self->setUploadProgress(bytesSent, total);
        });
        m_upload = control;
        emit uploadChanged();
    }
    const bool stored = co_await conversation->send(trimmed, std::move(file), control);
    if (!self) {
        // The page closed during the send: its draft must not offer the stored message again.
        if (stored && drafts)
            drafts->forgetIfUnchanged(key, sent);
        co_return;
    }
    // Only the upload this send started is ended; a text-only send has no control and leaves the
    // state alone.
    if (control && m_upload == control)
        endUpload();
    if (!stored)
        co_return;
    // Compared with the untrimmed text: "hi " is sent as "hi", yet the field still holds "hi " and
    // has to be cleared. Anything typed meanwhile differs and stays.
    if (m_text == typed)
        setText(QString());
    // If the send began at serial 3 and another file was picked meanwhile, the serial is now 4 and
    // that file stays.
    if (m_pickSerial == serial)
        removePickedFile();
}

} // namespace velkari
