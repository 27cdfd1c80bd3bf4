#include "webrtc/detail/relay.h"

namespace velkari::webrtc::detail {

Relay::Relay(QObject *target)
    : target_(target)
{
}

void Relay::post(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    QObject *target = target_.data();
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
    std::lock_guard lock(mutex_);
    target_.clear();
}

} // namespace velkari::webrtc::detail
