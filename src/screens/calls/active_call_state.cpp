/*
 * Presents one voice call session to the screens: the controller's active call, or the fallback a
 * subclass supplies. setController() subscribes to the call coordinator, whose activeCallChanged
 * leads to followActiveCall(); that moves the session subscription and the participant rows over
 * and announces the change. The display getters keep no copies but read session() or the
 * controller anew. Mute and volume go to the shown session, while starting, joining and ending
 * calls go to the coordinator.
 */
#include "active_call_state.h"

#include "controller/call_coordinator.h"
#include "controller/screen_services.h"
#include "models/ignore_future.h"
#include "key_names.h"
#include "voice/voice_call_service.h"

#include <QJsonObject>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
template <typename Record> Record recordOf(const QVariant &value)
{
    // canConvert() is also true for types that merely convert to Record, so the exact type is
    // compared as well; anything else is read as a map of fields.
    if (value.canConvert<Record>() && value.metaType() == QMetaType::fromType<Record>())
        return value.value<Record>();
    // A plain object with the record's fields, as views hand them over.
    return Record::fromJson(QJsonObject::fromVariantMap(value.toMap()));
}
} // namespace

ActiveCallState::ActiveCallState(QObject *parent)
    : QObject(parent)
    , m_participants(new CallParticipantModel(this))
{
}

void ActiveCallState::setController(ControllerParts *controller)
{
    if (controller == m_controller)
        return;
    // Signals of the previous controller must no longer reach this object; without this its call
    // changes would still trigger followActiveCall().
    for (const QMetaObject::Connection &connection : std::as_const(m_controllerConnections))
        disconnect(connection);
    m_controllerConnections.clear();
    m_controller = controller;
    if (controller) {
        m_controllerConnections << connect(controller->calls(), &CallCoordinator::activeCallChanged, this,
                                           &ActiveCallState::followActiveCall)
                                << connect(controller->calls(), &CallCoordinator::activeCallTitleChanged, this,
                                           &ActiveCallState::changed)
                                << connect(controller->calls(), &CallCoordinator::activeCallRoomIdChanged, this,
                                           &ActiveCallState::changed)
                                << connect(controller->services()->preferences(),
                                           &UserPreferences::pushToTalkKeyChanged, this, &ActiveCallState::changed);
    }
    // The subclass hook runs before followActiveCall(), so a fallback session it sets up is
    // already in place when the shown session is chosen.
    controllerSet();
    emit controllerChanged();
    followActiveCall();
}

void ActiveCallState::followActiveCall()
{
    VoiceCallSession *active = m_controller ? m_controller->calls()->activeCall() : nullptr;
    VoiceCallSession *shown = active ? active : fallbackSession();
    disconnect(m_sessionConnection);
    m_active = active;
    if (shown) {
        // The handler asks session() again instead of capturing the session chosen here, so a late
        // signal from one the controller has dropped does not bring its rows back.
        m_sessionConnection = connect(shown, &VoiceCallSession::changed, this, [this] {
            m_participants->follow(session());
            emit changed();
        });
    }
    m_participants->follow(shown);
    emit sessionChanged();
    emit changed();
}

VoiceCallSession *ActiveCallState::session() const
{
    // The controller's word counts, not what was last seen: a session it let
    // go of is never shown again, even before the notification arrives.
    VoiceCallSession *active = m_controller ? m_controller->calls()->activeCall() : nullptr;
    // If the controller has moved from A to B but activeCallChanged has not been handled yet,
    // m_active is still A and B does not match, so the fallback is returned until
    // followActiveCall() catches up.
    if (active && active == m_active)
        return active;
    return fallbackSession();
}

bool ActiveCallState::hasCall() const
{
    // The fallback session does not count as a call, so this asks the controller and not
    // session().
    return m_controller && m_controller->calls()->activeCall();
}

QString ActiveCallState::title() const
{
    const std::optional<QString> title = m_controller ? m_controller->calls()->activeCallTitle() : std::nullopt;
    return title && !title->isEmpty() ? *title : u"Aktif arama"_s;
}

bool ActiveCallState::roomCall() const
{
    const VoiceCallSession *shown = session();
    // Either side is enough: the coordinator's room id also counts when the shown session has
    // none.
    return (m_controller && m_controller->calls()->activeCallRoomId()) || (shown && shown->roomId());
}

QString ActiveCallState::status() const
{
    const VoiceCallSession *shown = session();
    return shown ? shown->status() : QString();
}

QString ActiveCallState::error() const
{
    const VoiceCallSession *shown = session();
    return shown ? shown->error().value_or(QString()) : QString();
}

bool ActiveCallState::muted() const
{
    const VoiceCallSession *shown = session();
    return shown && shown->muted();
}

bool ActiveCallState::live() const
{
    const VoiceCallSession *shown = session();
    return shown && shown->active() && !shown->error();
}

bool ActiveCallState::preparing() const
{
    const VoiceCallSession *shown = session();
    if (!shown || shown->error())
        return false;
    // Case-sensitive on purpose: the idle "Hazırlanıyor" shows no progress.
    const QString text = shown->status();
    return text.contains(u"hazırlan"_s) || text.contains(u"katılıyor"_s);
}

bool ActiveCallState::muteEnabled() const
{
    // An error in a running call only shows: one failed peer in a room must
    // not take the mute button from a live microphone.
    const VoiceCallSession *shown = session();
    return shown && shown->active();
}

QString ActiveCallState::pushToTalkHint() const
{
    const VoiceCallSession *shown = session();
    // Muted wins over a held key: with both, the hint is empty rather than "Konuşuyor".
    if (!shown || !shown->active() || !shown->pushToTalk() || shown->muted())
        return {};
    if (shown->talking())
        return u"Konuşuyor"_s;
    const int key = m_controller ? m_controller->services()->preferences()->pushToTalkKey()
                                 : UserPreferences::defaultPushToTalkKey;
    // The key after a colon: a suffix on its name would need its pronunciation.
    return u"Konuşmak için basılı tut: "_s + keyDisplayName(key);
}

QCoro::Task<void> ActiveCallState::toggleMuteFlow()
{
    QPointer<VoiceCallSession> shown = session();
    if (shown)
        co_await shown->toggleMute();
}

void ActiveCallState::endCall()
{
    // The returned task goes to ignoreFuture(), so the caller neither waits for the end of the
    // call nor learns of a failure.
    if (m_controller)
        ignoreFuture(m_controller->calls()->endActiveVoiceCall(), u"Call disconnect skipped"_s);
}

void ActiveCallState::setParticipantVolume(const QString &code, double volume)
{
    if (VoiceCallSession *shown = session())
        ignoreFuture(shown->setParticipantVolume(code, volume), u"Participant volume skipped"_s);
}

QCoro::Task<void> ActiveCallState::startDirectCallFlow(AppUser user)
{
    // Both pointers are weak because the screen or the controller may go away during the await. A
    // missing controller throws inside the coroutine, so the failure surfaces in the task and not
    // at the call itself.
    QPointer<ActiveCallState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    if (!controller)
        throw std::logic_error("call without a controller");
    const bool started = co_await controller->calls()->startDirectVoiceCall(user);
    // A start ended during its preparation opens no idle call page.
    if (self && started)
        emit self->callPageWanted();
}

QCoro::Task<void> ActiveCallState::joinRoomFlow(VoiceRoom room)
{
    QPointer<ActiveCallState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    if (!controller)
        throw std::logic_error("room join without a controller");
    const bool started = co_await controller->calls()->joinVoiceRoom(room);
    if (self && started)
        emit self->callPageWanted();
}

Operation *ActiveCallState::startDirectCall(const QVariant &user)
{
    // The variant is turned into a record before the flow starts, and the coroutine takes that
    // record by value, so it does not depend on the caller's QVariant after suspending.
    return Operation::start(startDirectCallFlow(recordOf<AppUser>(user)));
}

Operation *ActiveCallState::joinRoom(const QVariant &room)
{
    return Operation::start(joinRoomFlow(recordOf<VoiceRoom>(room)));
}

} // namespace velkari
