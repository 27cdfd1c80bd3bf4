#include "dbus_notification_presenter.h"

#include "models/debug_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace velkari {

namespace {
QString service()
{
    return QString::fromLatin1(DBusNotificationPresenter::kService);
}
QString path()
{
    return QString::fromLatin1(DBusNotificationPresenter::kPath);
}
QString interface()
{
    return QString::fromLatin1(DBusNotificationPresenter::kInterface);
}
// Notices the server has not taken yet; more are dropped rather than piled up.
constexpr qsizetype kMaxWaiting = 20;
// The server's ids kept for clicks; the oldest go first.
constexpr qsizetype kMaxShown = 200;
} // namespace

DBusNotificationPresenter::DBusNotificationPresenter(QDBusConnection bus, QObject *parent)
    : NotificationPresenter(parent)
    , m_bus(std::move(bus))
{
    // Naming the service makes the bus deliver these signals only from the
    // connection that owns the name.
    m_bus.connect(service(), path(), interface(), QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service(), path(), interface(), QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

void DBusNotificationPresenter::present(const DesktopNotice &notice)
{
    if (m_markup) {
        sendNotice(notice, *m_markup);
        return;
    }
    // A conversation's newer notice takes the place of the one waiting.
    if (!notice.thread.isEmpty()) {
        for (DesktopNotice &waiting : m_waiting) {
            if (waiting.thread == notice.thread) {
                waiting = notice;
                return;
            }
        }
    }
    if (m_waiting.size() >= kMaxWaiting) {
        debugLog(QStringLiteral("System notification skipped: the notification server does not answer"));
        return;
    }
    m_waiting.append(notice);
    askCapabilities();
}

QString DBusNotificationPresenter::bodyFor(const QString &body, bool serverReadsMarkup)
{
    return serverReadsMarkup ? body.toHtmlEscaped() : body;
}

void DBusNotificationPresenter::askCapabilities()
{
    if (m_asking)
        return;
    m_asking = true;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QStringList> reply = *finished;
        bool markup = true; // not known: treat the text as markup would be read
        if (reply.isError()) {
            debugLog(QStringLiteral("Notification server capabilities skipped: ") + reply.error().message());
        } else {
            markup = reply.value().contains(QStringLiteral("body-markup"));
            m_markup = markup;
        }
        const QList<DesktopNotice> waiting = std::exchange(m_waiting, {});
        for (const DesktopNotice &notice : waiting)
            sendNotice(notice, markup);
    });
}

void DBusNotificationPresenter::sendNotice(const DesktopNotice &notice, bool serverReadsMarkup)
{
    uint replaces = 0;
    if (!notice.thread.isEmpty()) {
        if (m_threads.size() >= kMaxShown && !m_threads.contains(notice.thread)) {
            // The oldest conversations' notifications are long put away; forget the idle ones.
            for (auto it = m_threads.begin(); it != m_threads.end();)
                it = it->sending ? std::next(it) : m_threads.erase(it);
        }
        Thread &thread = m_threads[notice.thread];
        // Its id comes with the answer: until then the newest notice waits.
        if (thread.sending) {
            thread.next = notice;
            return;
        }
        thread.sending = true;
        replaces = thread.serverId;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's choice)
    call << QStringLiteral("Velkari") << replaces << QString() << notice.title
         << bodyFor(notice.body, serverReadsMarkup)
         << QStringList{QStringLiteral("default"), QStringLiteral("Sohbeti aç")} << QVariantMap() << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        sent(notice, *finished);
    });
}

void DBusNotificationPresenter::sent(const DesktopNotice &notice, const QDBusPendingReply<uint> &reply)
{
    std::optional<DesktopNotice> next;
    Thread *thread = notice.thread.isEmpty() ? nullptr : &m_threads[notice.thread];
    if (thread) {
        thread->sending = false;
        next = std::exchange(thread->next, std::nullopt);
    }
    if (reply.isError()) {
        // The server may have gone: ask again what it reads next time.
        m_markup.reset();
        if (thread)
            thread->serverId = 0;
        debugLog(QStringLiteral("System notification skipped: ") + reply.error().message());
        if (next)
            present(*next);
        return;
    }
    const uint serverId = reply.value();
    if (thread)
        thread->serverId = serverId;
    if (!m_shown.contains(serverId))
        m_shownOrder.append(serverId);
    m_shown.insert(serverId, notice.id); // a replaced notification opens its newest notice
    if (m_shownOrder.size() > kMaxShown)
        m_shown.remove(m_shownOrder.takeFirst());
    if (next)
        present(*next);
}

void DBusNotificationPresenter::onActionInvoked(uint serverId, const QString &action)
{
    if (action != QLatin1String("default"))
        return;
    const auto it = m_shown.constFind(serverId);
    if (it == m_shown.constEnd())
        return; // another application's notification
    emit activated(it.value());
}

void DBusNotificationPresenter::onClosed(uint serverId, uint)
{
    // Servers close a notification after its action too; ours are keyed by
    // id, so a click that arrives first has been handled already.
    const auto it = m_shown.constFind(serverId);
    if (it == m_shown.constEnd())
        return; // another application's notification
    const quint64 noticeId = it.value();
    m_shown.erase(it);
    m_shownOrder.removeOne(serverId);
    // The conversation's next message makes a new notification.
    for (auto thread = m_threads.begin(); thread != m_threads.end();) {
        if (thread->serverId == serverId && !thread->sending && !thread->next)
            thread = m_threads.erase(thread);
        else
            ++thread;
    }
    for (Thread &thread : m_threads)
        if (thread.serverId == serverId)
            thread.serverId = 0;
    emit closed(noticeId);
}

} // namespace velkari
