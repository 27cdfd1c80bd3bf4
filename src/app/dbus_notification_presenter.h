#pragma once
// System notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus), sent directly rather
// than through the tray, which reaches the server only in some setups. Every
// call is asynchronous: the server may live in this very process (tests) and
// a slow one must never stall the window. Clicks arrive as the "default"
// action, and only from the server's own connection. A conversation keeps
// one notification: each notice of its thread replaces the one shown
// (replaces_id), and a burst sends only the newest once the server answered.
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingReply>
#include <QHash>
#include <QList>
#include <optional>

#include "controller/notification_presenter.h"

namespace velkari {

class DBusNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    explicit DBusNotificationPresenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void present(const DesktopNotice &notice) override;

    // The body as a server that reads markup must get it: its text, not tags.
    static QString bodyFor(const QString &body, bool serverReadsMarkup);

    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

private slots:
    void onActionInvoked(uint serverId, const QString &action);
    void onClosed(uint serverId, uint reason);

private:
    void askCapabilities();
    void sendNotice(const DesktopNotice &notice, bool serverReadsMarkup);
    void sent(const DesktopNotice &notice, const QDBusPendingReply<uint> &reply);

    // One conversation's notification on the server.
    struct Thread {
        uint serverId = 0; // 0 until the server named it, and after it closed it
        bool sending = false; // a Notify for it is out
        std::optional<DesktopNotice> next; // the newest notice that came meanwhile
    };

    QDBusConnection m_bus;
    std::optional<bool> m_markup; // known once the server answered GetCapabilities
    bool m_asking = false;
    QList<DesktopNotice> m_waiting; // until that answer
    QHash<uint, quint64> m_shown; // the server's id to the notice's
    QList<uint> m_shownOrder; // oldest first
    QHash<QString, Thread> m_threads;
};

} // namespace velkari
