/*
 * Edits that leave the total unchanged, such as one row out and one in, emit no countChanged.
 */
#include "keyed_list_model.h"

namespace velkari {

void KeyedListModelBase::announceCount()
{
    const int now = rowCount();
    if (now == m_announcedCount)
        return;
    m_announcedCount = now;
    emit countChanged();
}

} // namespace velkari
