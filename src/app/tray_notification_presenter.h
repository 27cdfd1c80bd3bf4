#pragma once
// System notifications as the tray icon's messages (Windows' toasts). The
// tray reports a click on its latest message only, so a click opens the
// latest notice.
#include <QPointer>
#include <QSystemTrayIcon>

#include "controller/notification_presenter.h"

namespace velkari {

class TrayNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    explicit TrayNotificationPresenter(QSystemTrayIcon *tray, QObject *parent = nullptr);

    void present(const DesktopNotice &notice) override;

private:
    QPointer<QSystemTrayIcon> m_tray;
    quint64 m_latest = 0;
};

} // namespace velkari
