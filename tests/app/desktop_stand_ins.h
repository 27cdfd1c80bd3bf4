#pragma once
// Stand-ins for the desktop's D-Bus services, registered on the test's
// private session bus (CTest runs the test on a bus of its own, configured by
// tests/support/session-bus.conf, where no installed daemon can start), each on a
// connection of its own so that its signals come from a sender of their own:
// - NotificationServer: org.freedesktop.Notifications; records every Notify
//   and emits ActionInvoked / NotificationClosed on request;
// - TrayHost: org.kde.StatusNotifierWatcher with a registered host, so Qt
//   finds a system tray. Qt asks it with blocking calls, so it answers from a
//   thread of its own.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

namespace velkari::test {

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0; // what the server answered

    QString describe() const
    {
        QStringList hintTexts;
        for (auto it = hints.cbegin(); it != hints.cend(); ++it)
            hintTexts.append(it.key() + QLatin1Char('=') + it.value().toString());
        return QStringLiteral("Notify(app_name=\"%1\", replaces_id=%2, app_icon=\"%3\", summary=\"%4\", body=\"%5\", "
                              "actions=[%6], hints={%7}, expire_timeout=%8) -> %9")
            .arg(appName)
            .arg(replacesId)
            .arg(appIcon, summary, body, actions.join(QStringLiteral(", ")), hintTexts.join(QStringLiteral(", ")))
            .arg(expireTimeout)
            .arg(id);
    }
};

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationServer(QStringList capabilities)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-server")))
        , m_capabilities(std::move(capabilities))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    bool registered() const { return m_registered; }
    void setCapabilities(QStringList capabilities) { m_capabilities = std::move(capabilities); }
    QList<NotifyCall> calls;

    void click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }
    // Waits until the bus has passed on everything this server sent so far.
    void flush() { m_bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")); }

public slots:
    // As servers do: a notification that is still shown is replaced in place and keeps its id.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        const uint id = replacesId != 0 && m_open.contains(replacesId) ? replacesId : m_nextId++;
        m_open.insert(id);
        NotifyCall call{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id};
        calls.append(call);
        return call.id;
    }
    void CloseNotification(uint id)
    {
        m_open.remove(id);
        emit NotificationClosed(id, 3);
    }
    // The user put it away.
    void dismiss(uint id)
    {
        m_open.remove(id);
        emit NotificationClosed(id, 2);
    }
    // The notifications shown now.
    qsizetype openCount() const { return m_open.size(); }
    QStringList GetCapabilities() { return m_capabilities; }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("Velkari tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

signals:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_registered = false;
    uint m_nextId = 41;
    QSet<uint> m_open;
};

// Another program on the bus sending the server's signals as if it were the server.
inline void sendAsStranger(uint id, const QString &action)
{
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    QDBusMessage signal
        = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << action;
    stranger.send(signal);
    stranger.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")); // sent before this returns
}

// Lets `bus` read what the bus daemon has passed to it so far, then delivers it.
inline void drain(QDBusConnection bus = QDBusConnection::sessionBus())
{
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public slots:
    // Qt only registers; the watcher's own signals are left out.
    void RegisterStatusNotifierItem(const QString &service)
    {
        QMutexLocker lock(&m_mutex);
        m_items.append(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

class TrayHost {
public:
    TrayHost()
    {
        m_thread.start();
        m_watcher = std::make_unique<TrayWatcher>();
        m_watcher->moveToThread(&m_thread);
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host")));
        m_bus->registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher.get(),
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        m_registered = m_bus->registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~TrayHost()
    {
        m_bus->unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_bus->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
        m_thread.quit();
        m_thread.wait();
        m_watcher.reset();
    }
    bool registered() const { return m_registered; }
    QStringList items() const { return m_watcher->registeredItems(); }

private:
    QThread m_thread;
    std::unique_ptr<TrayWatcher> m_watcher;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_registered = false;
};

} // namespace velkari::test
