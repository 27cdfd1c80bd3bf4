#include "notification_service.h"

#include "models/debug_log.h"

namespace velkari {

NotificationService::NotificationService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<void> NotificationService::init()
{
    // Nothing to set up on this platform.
    _initialized = true;
    co_return;
}

QCoro::Task<void> NotificationService::showMessage(QString title)
{
    if (!_initialized)
        co_await init();
    debugLog(QStringLiteral("Notification skipped on this desktop platform: ") + title);
}

} // namespace velkari
