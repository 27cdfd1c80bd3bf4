#pragma once
// The client on the desktop: system notifications for the notification sink,
// the tray icon, and closing the window to the tray. Each follows its
// preference ("Masaüstü bildirimleri", "Kapatınca tepside çalış"); with both
// off the tray stays hidden and closing the window quits, as without this.
// Whatever the preferences, the window's title carries the unread total
// ("Velkari (3)"), and a new message while the window is not active makes its
// taskbar entry flash, as an incoming call does.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>

#include "app_tray.h"
#include "controller/notification_presenter.h"

namespace velkari {

class NotificationService;
class VelkariController;

class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    // `presenter` defaults to this platform's (see createPlatformPresenter).
    DesktopIntegration(VelkariController *controller, NotificationService *notifications, QWindow *window,
                       std::unique_ptr<NotificationPresenter> presenter = {});
    ~DesktopIntegration() override;

    AppTray *tray() { return &m_tray; }
    NotificationPresenter *presenter() const { return m_presenter.get(); }

    // On Linux and other D-Bus desktops the notification server; elsewhere
    // (Windows) the tray icon's messages.
    static std::unique_ptr<NotificationPresenter> createPlatformPresenter(AppTray *tray);
    // Shown, restored if minimised, on top and with the keyboard focus.
    static void raiseWindow(QWindow *window);
    // "Velkari", or "Velkari (3)".
    static QString titleFor(qint64 unread);

signals:
    // The window was asked to flash its taskbar entry for a new message.
    void attentionAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followPreferences();
    void followUnread();
    void followWindowActive();
    void askAttention();

    QPointer<VelkariController> m_controller;
    QPointer<NotificationService> m_notifications;
    QPointer<QWindow> m_window;
    AppTray m_tray;
    std::unique_ptr<NotificationPresenter> m_presenter;
};

} // namespace velkari
