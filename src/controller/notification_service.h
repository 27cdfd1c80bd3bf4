#pragma once
// The local notification sink. Each notification becomes one debug-log line;
// with system notifications on ("Masaüstü bildirimleri") and a presenter set
// by the app, it is also shown by the desktop, and a click on it is announced
// with `activated`.
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "controller/desktop_notice.h"
#include "controller/notification_presenter.h"

namespace velkari {

class NotificationService : public QObject {
    Q_OBJECT
public:
    explicit NotificationService(QObject *parent = nullptr);

    bool initialized() const { return m_initialized; }

    // The desktop's side; none (the default) leaves the log line only.
    void setPresenter(NotificationPresenter *presenter);
    NotificationPresenter *presenter() const { return m_presenter.data(); }
    // Off by default; the controller follows the user's preference.
    void setSystemNotifications(bool on) { m_systemNotifications = on; }
    bool systemNotifications() const { return m_systemNotifications; }

    QCoro::Task<void> init();
    QCoro::Task<void> showMessage(DesktopNotice notice);

signals:
    // A shown notification was clicked.
    void activated(const velkari::DesktopNotice &notice);

private:
    void onActivated(quint64 noticeId);

    bool m_initialized = false;
    bool m_systemNotifications = false;
    QPointer<NotificationPresenter> m_presenter;
    QMetaObject::Connection m_presenterClicks;
    quint64 m_lastId = 0;
    // The notices a click may still come for, oldest first; a few dozen at most.
    QHash<quint64, DesktopNotice> m_shown;
    QList<quint64> m_shownOrder;
};

} // namespace velkari
