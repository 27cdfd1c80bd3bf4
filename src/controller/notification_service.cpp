/*
 * Passes each notice through a row of gates: the log line, the window's activity, the call for
 * attention, then the system setting and the presenter. A notice that gets through receives an id
 * and is stored under it, which is how the presenter's later click or close finds its way back to
 * the conversation.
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
    // Dropping the old connections first keeps a replaced presenter's clicks and closes from
    // arriving here.
    disconnect(m_presenterClicks);
    disconnect(m_presenterCloses);
    m_presenter = presenter;
    if (presenter) {
        m_presenterClicks
            = connect(presenter, &NotificationPresenter::activated, this, &NotificationService::onActivated);
        m_presenterCloses = connect(presenter, &NotificationPresenter::closed, this, &NotificationService::onClosed);
    }
}

void NotificationService::setWindowActive(bool active)
{
    m_windowActive = active;
    // The user is looking: the badges have told them what came meanwhile.
    if (active)
        m_unseen.clear();
}

QCoro::Task<void> NotificationService::init()
{
    // Nothing to set up: the presenter, if any, prepares itself.
    m_initialized = true;
    co_return;
}

QString NotificationService::countedBody(int count, const QString &latest)
{
    const QString counted = QStringLiteral("%1 yeni mesaj").arg(count);
    return latest.isEmpty() ? counted : counted + QLatin1Char('\n') + latest;
}

QCoro::Task<void> NotificationService::showMessage(DesktopNotice notice)
{
    if (!m_initialized) {
        // The service may be destroyed during the wait, so members are touched again only after
        // this check.
        QPointer<NotificationService> self(this);
        co_await init();
        if (!self)
            co_return;
    }
    debugLog(QStringLiteral("Notification skipped on this desktop platform: ") + notice.title);
    // Leaving before the count below means messages that arrive in an active window never add to
    // it.
    if (m_windowActive)
        co_return;
    if (!notice.thread.isEmpty())
        emit attentionWanted();
    if (!m_systemNotifications || !m_presenter)
        co_return;
    notice.id = ++m_lastId;
    if (!notice.thread.isEmpty()) {
        // Bounds the map: a new conversation beyond 80 clears all counts, so the others start
        // again from 1 as well.
        if (m_unseen.size() >= kRememberedNotices && !m_unseen.contains(notice.thread))
            m_unseen.clear();
        const int count = ++m_unseen[notice.thread];
        // With count 2 and the text "Selam", the body becomes "2 yeni mesaj", a line break, then
        // "Selam".
        if (count > 1)
            notice.body = countedBody(count, notice.body);
    }
    // Stored before present() runs, so even a click reported from inside that call finds its
    // notice.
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
    // Copied because a listener may cause m_shown to change, which would invalidate the iterator.
    const DesktopNotice notice = it.value();
    emit activated(notice);
}

void NotificationService::onClosed(quint64 noticeId)
{
    // Put away: the next message of that conversation starts its count again.
    const auto it = m_shown.constFind(noticeId);
    if (it != m_shown.constEnd() && !it->thread.isEmpty())
        m_unseen.remove(it->thread);
}

} // namespace velkari
