#include "change_turn.h"

#include <QMetaObject>
#include <QPointer>

namespace velkari {

void ChangeTurn::addPart(std::function<void()> compare, std::function<void()> announce)
{
    m_parts.append({std::move(compare), std::move(announce)});
}

void ChangeTurn::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Queued on this object: dropped with it if it goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            QPointer<ChangeTurn> self(this);
            publishNow();
            if (self)
                emit turned();
        },
        Qt::QueuedConnection);
}

void ChangeTurn::publishNow()
{
    // A listener may destroy the owner of every part: stop then.
    QPointer<ChangeTurn> self(this);
    const QList<Part> parts = m_parts;
    for (const Part &part : parts)
        part.compare();
    for (const Part &part : parts) {
        if (!self)
            return;
        part.announce();
    }
}

} // namespace velkari
