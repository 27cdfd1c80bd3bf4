#pragma once
// System notifications as the tray icon's messages (Windows' toasts). The
// tray reports a click on its latest message only, so a click opens the
// latest notice. A message cannot be replaced once shown, so a conversation
// gets at most one message while its last one is up (`holdTime`); what came
// meanwhile follows as one message with the count when that time is over.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>

#include "controller/notification_presenter.h"

namespace velkari {

class TrayNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    explicit TrayNotificationPresenter(QSystemTrayIcon *tray, QObject *parent = nullptr);

    void present(const DesktopNotice &notice) override;

    static constexpr int kShownMs = 8000;
    void setHoldTime(int ms) { m_hold.setInterval(ms); }
    // Notices waiting for their conversation's message to go.
    qsizetype held() const { return m_held.size(); }

private:
    void show(const DesktopNotice &notice);
    void holdOver();

    QPointer<QSystemTrayIcon> m_tray;
    quint64 m_latest = 0;
    QTimer m_hold;
    QSet<QString> m_showing; // threads with a message up
    QHash<QString, DesktopNotice> m_held; // the newest notice of each, for after
};

} // namespace velkari
