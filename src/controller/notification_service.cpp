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
    disconnect(m_presenterClicks);
    m_presenter = presenter;
    if (presenter)
        m_presenterClicks
            = connect(presenter, &NotificationPresenter::activated, this, &NotificationService::onActivated);
}

QCoro::Task<void> NotificationService::init()
{
    // Nothing to set up: the presenter, if any, prepares itself.
    m_initialized = true;
    co_return;
}

QCoro::Task<void> NotificationService::showMessage(DesktopNotice notice)
{
    if (!m_initialized) {
        QPointer<NotificationService> self(this);
        co_await init();
        if (!self)
            co_return;
    }
    debugLog(QStringLiteral("Notification skipped on this desktop platform: ") + notice.title);
    if (!m_systemNotifications || !m_presenter)
        co_return;
    notice.id = ++m_lastId;
    m_shown.insert(notice.id, notice);
    m_shownOrder.append(notice.id);
    if (m_shownOrder.size() > kRememberedNotices)
        m_shown.remove(m_shownOrder.takeFirst());
    m_presenter->present(notice);
}

void NotificationService::onActivated(quint64 noticeId)
{
    const auto it = m_shown.constFind(noticeId);
    if (it == m_shown.constEnd())
        return;
    const DesktopNotice notice = it.value();
    emit activated(notice);
}

} // namespace velkari
