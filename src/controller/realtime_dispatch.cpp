// Hub changes into notifications and dashboard reloads; a click on a system
// notification into the conversation to open; voice-room participants from
// the hub's room events; rebuilding the hub connection.
#include "app_controller.h"

#include "controller/background_task.h"
#include "controller/failure_text.h"
#include "models/debug_log.h"

#include <QJsonObject>

namespace velkari {

namespace {
// Notification keys remembered, newest last; older ones may notify again.
constexpr qsizetype kRememberedNotificationKeys = 80;

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}
} // namespace

void VelkariController::_handleRealtime(const RealtimeMessageChange &change)
{
    const bool concernsOpenDirect = _activeDirectCode && change.matchesDirect(*_activeDirectCode);
    const bool concernsOpenGroup = _activeGroupId && change.matchesGroup(*_activeGroupId);
    // Decided before any wait, in this order, so a change that is not shown
    // does not use up its key and two equal changes never both notify.
    if (!concernsOpenDirect && !concernsOpenGroup && _isUserFacingNotification(change)
        && _rememberNotification(change.notificationKey())) {
        const QString title
            = nonEmpty(change.notificationTitle())
                  .value_or(nonEmpty(change.senderName())
                                .value_or(nonEmpty(change.groupName()).value_or(QStringLiteral("Velkari"))));
        DesktopNotice notice = DesktopNotice::fromChange(change, title);
        notice.userId = m_user ? std::optional<qint64>(m_user->id()) : std::nullopt;
        startDetached(_notifications->showMessage(std::move(notice)));
    }
    // Unread counts and lists follow the server; an overlapping load is dropped.
    startDetached(refreshDashboard(true));
}

void VelkariController::_openNotifiedConversation(const DesktopNotice &notice)
{
    // Only the account it was shown to, still signed in, opens it.
    if (!signedIn() || !notice.userId || notice.userId != m_user->id()) {
        debugLog(QStringLiteral("Notification click ignored: its session has ended"));
        return;
    }
    if (notice.directCode) {
        if (_activeDirectCode == notice.directCode)
            return; // already on screen
        const QString code = *notice.directCode;
        for (const QList<AppUser> *list : {&m_dashboard.contacts(), &m_dashboard.friends()}) {
            for (const AppUser &known : *list) {
                if (known.velkariCode() == code) {
                    emit directChatRequested(QVariant::fromValue(known));
                    return;
                }
            }
        }
        // Not on the dashboard (yet): the page loads the rest with the thread.
        const AppUser partner = AppUser::fromJson(
            QJsonObject{{QStringLiteral("velkariCode"), code}, {QStringLiteral("name"), notice.senderName}});
        emit directChatRequested(QVariant::fromValue(partner));
    } else if (notice.groupId) {
        if (_activeGroupId == notice.groupId)
            return;
        const qint64 id = *notice.groupId;
        for (const ChatGroup &known : m_dashboard.groups()) {
            if (known.id() == id) {
                emit groupChatRequested(QVariant::fromValue(known));
                return;
            }
        }
        const ChatGroup group
            = ChatGroup::fromJson(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), notice.groupName}});
        emit groupChatRequested(QVariant::fromValue(group));
    }
}

bool VelkariController::_isUserFacingNotification(const RealtimeMessageChange &change) const
{
    const QString type = change.eventType();
    if (type == QLatin1String("refresh"))
        return false;
    if (nonEmpty(change.notificationTitle()) || nonEmpty(change.notificationBody()))
        return true;
    return type == QLatin1String("message.created") || type == QLatin1String("call");
}

bool VelkariController::_rememberNotification(const QString &key)
{
    if (key.trimmed().isEmpty())
        return true;
    if (_seenNotificationKeys.contains(key))
        return false;
    _seenNotificationKeys.insert(key);
    _seenNotificationOrder.append(key);
    if (_seenNotificationOrder.size() > kRememberedNotificationKeys)
        _seenNotificationKeys.remove(_seenNotificationOrder.takeFirst());
    return true;
}

QCoro::Task<void> VelkariController::reconnectRealtimeChannels()
{
    if (!m_api->hasSession())
        co_return;
    // Closing the hub connection ends this user's calls and room presence at
    // the server: wait until the call is over.
    if (hasLiveVoiceCall()) {
        _realtimeReconnectWanted = true;
        debugLog(QStringLiteral("Realtime channel reconnect deferred: a call is running"));
        co_return;
    }
    QPointer<VelkariController> self(this);
    try {
        co_await m_realtime->stop();
        if (!self)
            co_return;
        co_await m_realtime->start();
    } catch (...) {
        debugLog(QStringLiteral("Realtime channel reconnect skipped: ") + failureLogText(std::current_exception()));
    }
}

void VelkariController::_handleVoiceRoomEvent(const GroupVoiceRoomEvent &event)
{
    // Every room's list is kept, whether or not the user is in that room.
    // The room the user is in follows the session (it lists the participants
    // it is connected to); the hub's events for it wait until the call is cleared.
    const std::optional<qint64> callRoom
        = m_activeCall && m_activeCall->roomId() ? m_activeCall->roomId() : m_activeCallRoomId;
    if (m_activeCall && callRoom == event.roomId()) {
        _heldRoomEvents.append(event);
        return;
    }
    QList<VoiceRoomParticipant> participants = m_voiceRoomParticipants.value(event.roomId());
    switch (event.type()) {
    case GroupVoiceRoomEventType::participants:
        participants = event.participants();
        break;
    case GroupVoiceRoomEventType::participantJoined: {
        const std::optional<VoiceRoomParticipant> joined = event.participant();
        if (!joined) {
            _notifySafely();
            return;
        }
        const QString code = joined->velkariCode();
        participants.removeIf([&code](const VoiceRoomParticipant &p) { return p.velkariCode() == code; });
        participants.append(*joined);
        break;
    }
    case GroupVoiceRoomEventType::participantLeft: {
        const std::optional<QString> code = event.participantCode();
        if (!code) {
            _notifySafely();
            return;
        }
        participants.removeIf([&code](const VoiceRoomParticipant &p) { return p.velkariCode() == *code; });
        break;
    }
    case GroupVoiceRoomEventType::invitation:
    case GroupVoiceRoomEventType::joined:
        _notifySafely();
        return;
    }
    m_voiceRoomParticipants.insert(event.roomId(), participants);
    _notifySafely();
}

} // namespace velkari
