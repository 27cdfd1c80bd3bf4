#include "webrtc/detail/relay.h"

namespace velkari::webrtc::detail {

Relay::Relay(QObject *target)
    : m_target(target)
{
}

void Relay::post(std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    QObject *target = m_target.data();
    if (!target)
        return;
    // Posting is thread-safe; the target cannot be destroyed meanwhile because
    // its owner detaches under this lock first.
    QMetaObject::invokeMethod(
        target,
        [guard = QPointer<QObject>(target), fn = std::move(fn)] {
            if (guard)
                fn();
        },
        Qt::QueuedConnection);
}

void Relay::detach()
{
    std::lock_guard lock(m_mutex);
    m_target.clear();
}

} // namespace velkari::webrtc::detail
