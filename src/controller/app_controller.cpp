#include "app_controller.h"

#include <QMetaObject>
#include <utility>

#include "controller/background_task.h"

namespace velkari {

VelkariController::VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , _notifications(notifications)
    , m_realtime(realtime)
    , m_preferences(new UserPreferences(this))
    , m_drafts(new ComposerDrafts(this))
{
    // `signedIn` also follows the API client's session: a refused token
    // refresh there signs the user out here.
    connect(m_api, &VelkariApi::sessionChanged, this, &VelkariController::_notifySafely);
    // Neither a call nor a hub connection may outlive the session it was
    // opened with (the server refused it, or a token refresh was refused):
    // the microphone would run on under the sign-in screen, and the next
    // sign-in would keep receiving the previous account's events.
    connect(m_api, &VelkariApi::sessionChanged, this, [this] {
        if (!m_api->hasSession()) {
            // What one account typed is never offered to the next.
            m_drafts->clear();
            _hubLostWhileSignedIn = false;
            startDetached(_closeLostSession());
        }
    });
    // Drafts that the user no longer wants kept go at once.
    connect(m_preferences, &UserPreferences::keepDraftsChanged, this, [this] {
        if (!m_preferences->keepDrafts())
            m_drafts->clear();
    });
    // The server does not send again what happened while the hub was away (a
    // restart, a dropped network): when it is back, the dashboard catches up
    // silently, so unread counts and new contacts are not left behind.
    connect(m_realtime, &RealtimeService::connectedChanged, this, [this](bool connected) {
        if (!connected) {
            _hubLostWhileSignedIn = _hubLostWhileSignedIn || m_api->hasSession();
            return;
        }
        if (std::exchange(_hubLostWhileSignedIn, false) && m_api->hasSession())
            startDetached(refreshDashboard(true));
    });
    // Open chat pages listen here rather than on the service.
    connect(m_realtime, &RealtimeService::changes, this, &VelkariController::realtimeChanges);
    // System notifications only while the user wants them ("Masaüstü bildirimleri").
    if (_notifications) {
        const auto followPreference
            = [this] { _notifications->setSystemNotifications(m_preferences->desktopNotifications()); };
        connect(m_preferences, &UserPreferences::desktopNotificationsChanged, this, followPreference);
        followPreference();
        connect(_notifications, &NotificationService::activated, this, &VelkariController::_openNotifiedConversation);
    }
}

VelkariApi *VelkariController::api() const
{
    return m_api;
}
RealtimeService *VelkariController::realtime() const
{
    return m_realtime;
}
std::optional<AppUser> VelkariController::user() const
{
    return m_user;
}
bool VelkariController::signedIn() const
{
    return m_user.has_value() && m_api->hasSession();
}
bool VelkariController::canUseAdmin() const
{
    return signedIn() && m_user->canUseAdmin();
}
bool VelkariController::loading() const
{
    return m_loading;
}
bool VelkariController::busy() const
{
    return m_busy;
}
std::optional<QString> VelkariController::error() const
{
    return m_error;
}
ChatDashboard VelkariController::dashboard() const
{
    return m_dashboard;
}

QString VelkariController::genericErrorText()
{
    return genericControllerErrorText();
}

QVariant VelkariController::userValue() const
{
    return m_user ? QVariant::fromValue(*m_user) : QVariant();
}
QVariant VelkariController::currentUserIdValue() const
{
    return m_user ? QVariant(m_user->id()) : QVariant();
}
QString VelkariController::errorText() const
{
    return m_error.value_or(QString());
}
QVariant VelkariController::activeCallTitleValue() const
{
    return m_activeCallTitle ? QVariant(*m_activeCallTitle) : QVariant();
}
QVariant VelkariController::activeCallRoomIdValue() const
{
    return m_activeCallRoomId ? QVariant(*m_activeCallRoomId) : QVariant();
}

void VelkariController::_notifySafely()
{
    if (_notifyScheduled)
        return;
    _notifyScheduled = true;
    // Queued on this object: dropped with it if it goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _notifyScheduled = false;
            _publish();
            emit changed();
        },
        Qt::QueuedConnection);
}

void VelkariController::_publish()
{
    // Compared here rather than at every assignment: one place decides what
    // changed, and a value set and restored within a turn announces nothing.
    // Lists compare by shared data first, so an untouched dashboard costs nothing.
    Published now;
    now.user = m_user;
    now.signedIn = signedIn();
    now.canUseAdmin = canUseAdmin();
    now.loading = m_loading;
    now.busy = m_busy;
    now.error = m_error;
    now.dashboard = m_dashboard;
    now.activeCall = m_activeCall;
    now.activeCallTitle = m_activeCallTitle;
    now.activeCallRoomId = m_activeCallRoomId;
    now.voiceRoomParticipants = m_voiceRoomParticipants;

    const Published before = std::exchange(_published, now);
    QList<qint64> rooms;
    for (auto it = now.voiceRoomParticipants.cbegin(); it != now.voiceRoomParticipants.cend(); ++it) {
        const auto old = before.voiceRoomParticipants.constFind(it.key());
        if (old == before.voiceRoomParticipants.cend() || *old != it.value())
            rooms.append(it.key());
    }
    for (auto it = before.voiceRoomParticipants.cbegin(); it != before.voiceRoomParticipants.cend(); ++it) {
        if (!now.voiceRoomParticipants.contains(it.key()))
            rooms.append(it.key());
    }

    // Each emission may run a listener that changes the controller again; that
    // schedules another turn, which compares against what is published here.
    QPointer<VelkariController> self(this);
    const auto emitIf = [&self](bool differs, auto signal) {
        if (self && differs)
            emit(self.data()->*signal)();
    };
    emitIf(before.user != now.user, &VelkariController::userChanged);
    emitIf(before.signedIn != now.signedIn, &VelkariController::signedInChanged);
    emitIf(before.canUseAdmin != now.canUseAdmin, &VelkariController::canUseAdminChanged);
    emitIf(before.loading != now.loading, &VelkariController::loadingChanged);
    emitIf(before.busy != now.busy, &VelkariController::busyChanged);
    emitIf(before.error != now.error, &VelkariController::errorChanged);
    emitIf(before.dashboard != now.dashboard, &VelkariController::dashboardChanged);
    emitIf(before.activeCall != now.activeCall, &VelkariController::activeCallChanged);
    emitIf(before.activeCallTitle != now.activeCallTitle, &VelkariController::activeCallTitleChanged);
    emitIf(before.activeCallRoomId != now.activeCallRoomId, &VelkariController::activeCallRoomIdChanged);
    for (const qint64 room : std::as_const(rooms)) {
        if (self)
            emit self->voiceRoomParticipantsChanged(room);
    }
}

void VelkariController::setActiveDirect(std::optional<QString> code)
{
    // No notification: this only steers which notifications are suppressed.
    if (_activeDirectCode != code || _activeGroupId) {
        _activeDirectCode = std::move(code);
        _activeGroupId.reset();
    }
}

void VelkariController::setActiveGroup(std::optional<qint64> groupId)
{
    if (_activeGroupId != groupId || _activeDirectCode) {
        _activeGroupId = groupId;
        _activeDirectCode.reset();
    }
}

} // namespace velkari
