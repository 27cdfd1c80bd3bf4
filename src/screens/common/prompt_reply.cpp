/*
 * Settles a prompt once, storing the outcome before finished() so that listeners read the final
 * state.
 */
#include "prompt_reply.h"

namespace velkari {

void PromptReply::accept(const QVariant &value)
{
    if (m_done)
        return;
    m_done = true;
    m_accepted = true;
    m_value = value;
    emit finished();
}

void PromptReply::dismiss()
{
    if (m_done)
        return;
    m_done = true;
    emit finished();
}

} // namespace velkari
