/*
 * Ties the main window to the desktop: tray icon, notifications, window title and closing to the
 * tray. Signals from the controller, its preferences, the notification service and the window each
 * lead to a small follow method that reads the current state afresh and passes it on. Close events
 * are caught by an event filter, which decides between hiding the window and letting it close.
 */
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

// The controller, the notification service and the window may each be null; the connections that
// need them are then left out. Without a given presenter the platform's own is made, possibly from
// the tray's icon, so m_tray must be initialised before m_presenter.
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
    if (window) {
        window->installEventFilter(this);
        connect(window, &QWindow::activeChanged, this, &DesktopIntegration::followWindowActive);
    }
    // The signal tells only of changes, so the present state is passed on once here; the two calls
    // at the end do the same for the preferences and the title.
    followWindowActive();
    if (notifications)
        connect(notifications, &NotificationService::attentionWanted, this, &DesktopIntegration::askAttention);
    if (controller) {
        UserPreferences *preferences = controller->preferences();
        connect(preferences, &UserPreferences::desktopNotificationsChanged, this,
                &DesktopIntegration::followPreferences);
        connect(preferences, &UserPreferences::closeToTrayChanged, this, &DesktopIntegration::followPreferences);
        connect(controller, &VelkariController::dashboardChanged, this, &DesktopIntegration::followUnread);
    }
    followPreferences();
    followUnread();
}

DesktopIntegration::~DesktopIntegration()
{
    // Only our own presenter, about to be destroyed, is taken back; another one set in the
    // meantime stays.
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
    // Clears just the minimised bit, so a window that was also maximised comes back maximised.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

QString DesktopIntegration::titleFor(qint64 unread)
{
    return unread > 0 ? QStringLiteral("Velkari (%1)").arg(unread) : QStringLiteral("Velkari");
}

void DesktopIntegration::followUnread()
{
    if (!m_window)
        return;
    // No controller or a negative total counts as 0, which gives the bare title without a number.
    const qint64 unread = m_controller ? qMax<qint64>(0, m_controller->dashboard().unreadTotal()) : 0;
    m_window->setTitle(titleFor(unread));
}

void DesktopIntegration::followWindowActive()
{
    if (m_notifications)
        m_notifications->setWindowActive(m_window && m_window->isActive());
}

void DesktopIntegration::askAttention()
{
    if (!m_window || m_window->isActive())
        return;
    m_window->alert(0); // until the window is activated
    emit attentionAsked();
}

void DesktopIntegration::followPreferences()
{
    const UserPreferences *preferences = m_controller ? m_controller->preferences() : nullptr;
    // Either preference is enough: closing to the tray needs an icon to come back by, and the tray
    // presenter is built on this same icon.
    const bool wanted = preferences && (preferences->closeToTray() || preferences->desktopNotifications());
    m_tray.setWanted(wanted);
}

bool DesktopIntegration::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // The preference alone does not do: without a visible icon the user would have no tray entry
    // to bring the hidden window back with.
    const bool toTray = m_controller && m_controller->preferences()->closeToTray() && m_tray.holdsTheApp();
    // Hiding must not count as the last window closing; a real close must.
    QGuiApplication::setQuitOnLastWindowClosed(!toTray);
    if (!toTray)
        return false;
    // The event is ignored and reported as handled, so the close goes no further and the window is
    // only hidden.
    event->ignore();
    m_window->hide();
    debugLog(QStringLiteral("Window hidden to the tray"));
    return true;
}

} // namespace velkari
