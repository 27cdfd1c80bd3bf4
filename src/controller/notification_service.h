#pragma once
// The local notification sink. Each notification becomes one debug-log line;
// with system notifications on ("Masaüstü bildirimleri") and a presenter set
// by the app, it is also shown by the desktop, and a click on it is announced
// with `activated`. While the window is active nothing is shown (the badges in
// it serve); a new message while it is not asks for the window's attention.
// The messages of one conversation share one notification: from the second
// on, it says how many arrived ("12 yeni mesaj") above the latest.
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
    // Whether the application's window has the user's attention (the app
    // follows it; false until told). Becoming active counts the messages anew.
    void setWindowActive(bool active);
    bool windowActive() const { return m_windowActive; }

    QCoro::Task<void> init();
    QCoro::Task<void> showMessage(DesktopNotice notice);

    // The body of a conversation's notification once `count` messages came, the latest's text below.
    static QString countedBody(int count, const QString &latest);

signals:
    // A shown notification was clicked.
    void activated(const velkari::DesktopNotice &notice);
    // A new message arrived while the window was not active (the taskbar entry may flash).
    void attentionWanted();

private:
    void onActivated(quint64 noticeId);
    void onClosed(quint64 noticeId);

    bool m_initialized = false;
    bool m_systemNotifications = false;
    bool m_windowActive = false;
    QPointer<NotificationPresenter> m_presenter;
    QMetaObject::Connection m_presenterClicks;
    QMetaObject::Connection m_presenterCloses;
    quint64 m_lastId = 0;
    // The notices a click may still come for, oldest first; a few dozen at most.
    QHash<quint64, DesktopNotice> m_shown;
    QList<quint64> m_shownOrder;
    // Messages shown per conversation since the user last looked (the window, or the notification itself).
    QHash<QString, int> m_unseen;
};

} // namespace velkari
