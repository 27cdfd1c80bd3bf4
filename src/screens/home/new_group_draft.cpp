/*
 * Holds what is typed and picked for a new group, and closes once, by dismiss() or finish().
 */
#include "new_group_draft.h"

namespace velkari {

NewGroupDraft::NewGroupDraft(QObject *parent)
    : QObject(parent)
{
}

void NewGroupDraft::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void NewGroupDraft::setPrompts(Prompts *prompts)
{
    if (prompts == m_prompts)
        return;
    m_prompts = prompts;
    emit promptsChanged();
}

QCoro::Task<void> NewGroupDraft::pickPhotoFlow()
{
    // The draft may be destroyed while the picker is open, so self is checked before m_photo is
    // touched.
    QPointer<NewGroupDraft> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    auto picked = co_await prompts->pickUpload(Prompts::FileKind::Image);
    if (!self || !picked)
        co_return;
    m_photo = std::move(*picked);
    emit photoChanged();
}

void NewGroupDraft::dismiss()
{
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
}

// After a dismiss() this does nothing, so finished() is not emitted for a dialog that is already
// closed.
void NewGroupDraft::finish()
{
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
    emit finished();
}

} // namespace velkari
