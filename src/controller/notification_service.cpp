/*
 * Turns a notice into a log line and, when system notifications are on and a presenter is set,
 * into a numbered desktop notification. showMessage stores a copy under the new id before
 * presenting it, and a click returns with that id so that the copy can be found and announced.
 */
#include "notification_service.h"

#include "models/debug_log.h"

namespace velkari {

namespace {
// Older notices are forgotten: the desktop has long put them away.
constexpr qsizetype kRememberedNotices = 80;
} // namespace

NotificationService::NotificationService(QObject *parent)
    : QObject(parent)
{
}

void NotificationService::setPresenter(NotificationPresenter *presenter)
{
    // Otherwise clicks from a replaced presenter would still arrive here.
    disconnect(_presenterClicks);
    _presenter = presenter;
    if (presenter)
        _presenterClicks
            = connect(presenter, &NotificationPresenter::activated, this, &NotificationService::_onActivated);
}

QCoro::Task<void> NotificationService::init()
{
    // Nothing to set up: the presenter, if any, prepares itself.
    _initialized = true;
    co_return;
}

QCoro::Task<void> NotificationService::showMessage(DesktopNotice notice)
{
    if (!_initialized) {
        QPointer<NotificationService> self(this);
        co_await init();
        if (!self)
            co_return;
    }
    debugLog(QStringLiteral("Notification skipped on this desktop platform: ") + notice.title);
    if (!_systemNotifications || !_presenter)
        co_return;
    notice.id = ++_lastId;
    _shown.insert(notice.id, notice);
    _shownOrder.append(notice.id);
    // The 81st notice pushes out the oldest; a later click on that one finds nothing and is
    // ignored.
    if (_shownOrder.size() > kRememberedNotices)
        _shown.remove(_shownOrder.takeFirst());
    _presenter->present(notice);
}

void NotificationService::_onActivated(quint64 noticeId)
{
    const auto it = _shown.constFind(noticeId);
    if (it == _shown.constEnd())
        return;
    // Copied because a slot may show another notice and so change _shown during the emit.
    const DesktopNotice notice = it.value();
    emit activated(notice);
}

} // namespace velkari
