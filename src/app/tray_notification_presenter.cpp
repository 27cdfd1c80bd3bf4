/*
 * Shows notices as messages of a tray icon it does not own, and reports a click with the id of the
 * notice shown last.
 */
#include "tray_notification_presenter.h"

#include "models/debug_log.h"

namespace velkari {

namespace {
constexpr int kShownMs = 8000;
} // namespace

TrayNotificationPresenter::TrayNotificationPresenter(QSystemTrayIcon *tray, QObject *parent)
    : NotificationPresenter(parent)
    , m_tray(tray)
{
    connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
        // Zero means that no notice has been shown yet.
        if (m_latest != 0)
            emit activated(m_latest);
    });
}

void TrayNotificationPresenter::present(const DesktopNotice &notice)
{
    // Messages need a visible icon; the tray is shown while notifications are on.
    if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::supportsMessages()) {
        debugLog(QStringLiteral("System notification skipped: no tray to show it"));
        return;
    }
    // Overwrites the previous id: after notices 4 and 5, a click activates 5.
    m_latest = notice.id;
    m_tray->showMessage(notice.title, notice.body, QSystemTrayIcon::Information, kShownMs);
}

} // namespace velkari
