#include "app_controller.h"

#include <QMetaObject>

#include "controller/background_task.h"

namespace velkari {

VelkariController::VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , _notifications(notifications)
    , m_realtime(realtime)
{
    // `signedIn` also follows the API client's session: a refused token
    // refresh there signs the user out here.
    connect(m_api, &VelkariApi::sessionChanged, this, &VelkariController::_notifySafely);
    // A hub connection must not outlive the session it was opened with (the
    // server refused it, or a token refresh was refused): otherwise the next
    // sign-in would find it still connected and keep receiving the previous
    // account's events.
    connect(m_api, &VelkariApi::sessionChanged, this, [this] {
        if (!m_api->hasSession())
            startDetached(m_realtime->stop());
    });
    // Open chat pages listen here rather than on the service.
    connect(m_realtime, &RealtimeService::changes, this, &VelkariController::realtimeChanges);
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
            emit changed();
        },
        Qt::QueuedConnection);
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

// ---- the active call ----

bool VelkariController::hasActiveCall() const
{
    return !m_activeCall.isNull();
}

QList<VoiceRoomParticipant> VelkariController::participantsForVoiceRoom(qint64 roomId) const
{
    return m_voiceRoomParticipants.value(roomId);
}

QCoro::Task<void> VelkariController::endActiveVoiceCall()
{
    // Calls arrive with the voice layer; until then there is never one to end.
    co_return;
}

} // namespace velkari
