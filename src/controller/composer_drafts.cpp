/*
 * Stores drafts in a hash under the keys built here, and emits `changed` once the hash already
 * holds the new state, so a listener may read it back at once.
 */
#include "composer_drafts.h"

namespace velkari {

namespace {
bool sameFile(const std::optional<UploadFile> &a, const std::optional<UploadFile> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->fileName == b->fileName && a->bytes == b->bytes;
}
} // namespace

QString ComposerDrafts::directKey(const QString &userCode)
{
    return userCode.isEmpty() ? QString() : QStringLiteral("direct/") + userCode;
}

QString ComposerDrafts::groupKey(qint64 groupId)
{
    // Ids of zero or below give a null key, which `keep` ignores.
    return groupId > 0 ? QStringLiteral("group/") + QString::number(groupId) : QString();
}

std::optional<ComposerDraft> ComposerDrafts::draft(const QString &key) const
{
    const auto it = m_drafts.constFind(key);
    if (it == m_drafts.cend())
        return std::nullopt;
    return *it;
}

void ComposerDrafts::keep(const QString &key, ComposerDraft draft)
{
    if (key.isEmpty())
        return;
    if (draft.isEmpty()) {
        if (m_drafts.remove(key))
            emit changed();
        return;
    }
    const auto it = m_drafts.constFind(key);
    // Compared before the insert, which overwrites the entry and moves `draft` away. Only the
    // presence of a file counts, so swapping one file for another is stored without a signal.
    const bool same = it != m_drafts.cend() && it->text == draft.text && !it->file == !draft.file;
    m_drafts.insert(key, std::move(draft));
    if (!same)
        emit changed();
}

void ComposerDrafts::forgetIfUnchanged(const QString &key, const ComposerDraft &sent)
{
    const auto it = m_drafts.find(key);
    if (it == m_drafts.end())
        return;
    ComposerDraft &kept = *it;
    // Text and file are judged separately: sent "hi" with a.png, kept "hi there" with the same
    // a.png, leaves "hi there" alone.
    if (kept.text == sent.text)
        kept.text.clear();
    if (sent.file && sameFile(kept.file, sent.file))
        kept.file.reset();
    // `kept` refers into the hash, so it must not be used after the erase.
    if (kept.isEmpty())
        m_drafts.erase(it);
    emit changed();
}

void ComposerDrafts::clear()
{
    if (m_drafts.isEmpty())
        return;
    m_drafts.clear();
    emit changed();
}

} // namespace velkari
