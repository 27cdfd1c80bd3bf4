#include "desktop_integration.h"

#include "controller/app_controller.h"
#include "controller/notification_service.h"
#include "models/debug_log.h"
#include "tray_notification_presenter.h"

#include <QCloseEvent>
#include <QGuiApplication>

#ifdef VELKARI_DBUS_NOTIFICATIONS
#include "dbus_notification_presenter.h"
#endif

namespace velkari {

DesktopIntegration::DesktopIntegration(VelkariController *controller, NotificationService *notifications,
                                       QWindow *window, std::unique_ptr<NotificationPresenter> presenter)
    : m_controller(controller)
    , m_notifications(notifications)
    , m_window(window)
    , m_tray(controller)
    , m_presenter(presenter ? std::move(presenter) : createPlatformPresenter(&m_tray))
{
    // A click on a notification brings the window up; the controller opens the chat.
    connect(m_presenter.get(), &NotificationPresenter::activated, this, [this] { raiseWindow(m_window); });
    if (notifications)
        notifications->setPresenter(m_presenter.get());
    connect(&m_tray, &AppTray::showRequested, this, [this] { raiseWindow(m_window); });
    connect(&m_tray, &AppTray::quitRequested, this, [] {
        debugLog(QStringLiteral("Quit from the tray"));
        QCoreApplication::quit();
    });
    if (window)
        window->installEventFilter(this);
    if (controller) {
        UserPreferences *preferences = controller->preferences();
        connect(preferences, &UserPreferences::desktopNotificationsChanged, this,
                &DesktopIntegration::followPreferences);
        connect(preferences, &UserPreferences::closeToTrayChanged, this, &DesktopIntegration::followPreferences);
    }
    followPreferences();
}

DesktopIntegration::~DesktopIntegration()
{
    if (m_notifications && m_notifications->presenter() == m_presenter.get())
        m_notifications->setPresenter(nullptr);
    if (m_window)
        m_window->removeEventFilter(this);
}

std::unique_ptr<NotificationPresenter> DesktopIntegration::createPlatformPresenter(AppTray *tray)
{
#ifdef VELKARI_DBUS_NOTIFICATIONS
    Q_UNUSED(tray);
    return std::make_unique<DBusNotificationPresenter>();
#else
    return std::make_unique<TrayNotificationPresenter>(tray->icon());
#endif
}

void DesktopIntegration::raiseWindow(QWindow *window)
{
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void DesktopIntegration::followPreferences()
{
    const UserPreferences *preferences = m_controller ? m_controller->preferences() : nullptr;
    const bool wanted = preferences && (preferences->closeToTray() || preferences->desktopNotifications());
    m_tray.setWanted(wanted);
}

bool DesktopIntegration::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    const bool toTray = m_controller && m_controller->preferences()->closeToTray() && m_tray.holdsTheApp();
    // Hiding must not count as the last window closing; a real close must.
    QGuiApplication::setQuitOnLastWindowClosed(!toTray);
    if (!toTray)
        return false;
    event->ignore();
    m_window->hide();
    debugLog(QStringLiteral("Window hidden to the tray"));
    return true;
}

} // namespace velkari
