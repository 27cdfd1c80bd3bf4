/*
 * Shows notices as tray messages, at most one per thread while a hold runs. A notice for a thread
 * already showing is parked in m_held; when the timer ends, the parked ones are shown and may
 * start the next hold.
 */
#include "tray_notification_presenter.h"

#include "models/debug_log.h"

namespace velkari {

TrayNotificationPresenter::TrayNotificationPresenter(QSystemTrayIcon *tray, QObject *parent)
    : NotificationPresenter(parent)
    , m_tray(tray)
{
    connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
        if (m_latest != 0)
            emit activated(m_latest);
    });
    m_hold.setSingleShot(true);
    m_hold.setInterval(kShownMs);
    connect(&m_hold, &QTimer::timeout, this, &TrayNotificationPresenter::holdOver);
}

void TrayNotificationPresenter::present(const DesktopNotice &notice)
{
    if (!notice.thread.isEmpty() && m_showing.contains(notice.thread)) {
        // Replaces the thread's parked notice, so only the newest is shown later.
        m_held.insert(notice.thread, notice);
        return;
    }
    show(notice);
}

void TrayNotificationPresenter::show(const DesktopNotice &notice)
{
    // Messages need a visible icon; the tray is shown while notifications are on.
    if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::supportsMessages()) {
        debugLog(QStringLiteral("System notification skipped: no tray to show it"));
        return;
    }
    m_latest = notice.id;
    m_tray->showMessage(notice.title, notice.body, QSystemTrayIcon::Information, kShownMs);
    if (!notice.thread.isEmpty()) {
        m_showing.insert(notice.thread);
        // One timer serves all threads: with 8000 ms, a thread shown 5 s into the hold is released
        // after 3 s.
        if (!m_hold.isActive())
            m_hold.start();
    }
}

void TrayNotificationPresenter::holdOver()
{
    // Cleared before the loop, because show() adds the threads again.
    m_showing.clear();
    const QHash<QString, DesktopNotice> held = std::exchange(m_held, {});
    for (const DesktopNotice &notice : held)
        show(notice);
}

} // namespace velkari
