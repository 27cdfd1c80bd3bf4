/*
 * Runs one group's conversation: it supplies the base class with requests for pages, messages and
 * read receipts, and carries out the actions on members, rooms and the group itself. setGroup
 * stores the target and starts the page, and a started page keeps its target. fetchPage passes the
 * whole GroupThread along, and applyThread keeps it in m_thread, which the sheet and the shown
 * group read. Apart from endCall, an action runs as a coroutine of steps inside guarded(), holding
 * the objects it needs through QPointer because they can vanish while it is suspended.
 */
#include "group_chat_page_state.h"

#include "controller/call_coordinator.h"
#include "controller/dashboard_store.h"
#include "controller/session_state.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "operation.h"

#include <QJSValue>
#include <QJsonObject>
#include <stdexcept>

namespace velkari {

// A JavaScript object arrives as a QJSValue; toVariant() unwraps it and the second pass takes the
// map branch, so {id: 7} ends in ChatGroup::fromJson. A value of another kind gives a default
// ChatGroup, not an error.
ChatGroup chatGroupFromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ChatGroup>())
        return value.value<ChatGroup>();
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return chatGroupFromVariant(value.value<QJSValue>().toVariant());
    if (value.canConvert<QVariantMap>())
        return ChatGroup::fromJson(QJsonObject::fromVariantMap(value.toMap()));
    return ChatGroup();
}

namespace {
std::logic_error noApi()
{
    return std::logic_error("no API client");
}
} // namespace

GroupChatPageState::GroupChatPageState(QObject *parent)
    : ConversationState(parent)
{
    connect(this, &ConversationState::controllerChanged, this, &GroupChatPageState::watchController);
}

GroupChatPageState::~GroupChatPageState()
{
    // Closed here and not left to the base destructor: by then m_group is destroyed and virtual
    // calls no longer reach this class's overrides.
    close();
}

void GroupChatPageState::setGroup(const QVariant &group)
{
    const ChatGroup next = chatGroupFromVariant(group);
    // Once started, the page drops a new target without a signal, so its messages, draft and
    // receipts stay with one group. An equal value is ignored too and doesn't start the page.
    if (next == m_group || started())
        return;
    m_group = next;
    emit groupChanged();
    emit draftKeyChanged();
    emit shownGroupChanged();
    start();
}

void GroupChatPageState::watchController()
{
    // Runs again on each controllerChanged, so links to the previous coordinator are cut first;
    // otherwise a replaced controller that still lives would keep signalling this page.
    for (const auto &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    ControllerParts *controller = this->controller();
    if (!controller)
        return;
    m_watches.append(connect(controller->calls(), &CallCoordinator::voiceRoomParticipantsChanged, this, [this] {
        // QML can't observe the results of participantsText and hasKnownParticipants, as invokable
        // methods have no notify signal; a binding that also reads this counter is evaluated again
        // when it changes.
        ++m_participantsRevision;
        emit participantsRevisionChanged();
    }));
    // roomInUse() looks at both the call and the coordinator's separate room id, so a change in
    // either must raise its notify signal.
    m_watches.append(
        connect(controller->calls(), &CallCoordinator::activeCallChanged, this, &GroupChatPageState::roomInUseChanged));
    m_watches.append(connect(controller->calls(), &CallCoordinator::activeCallRoomIdChanged, this,
                             &GroupChatPageState::roomInUseChanged));
}

QVariant GroupChatPageState::roomInUse() const
{
    ControllerParts *controller = this->controller();
    if (!controller)
        return {};
    // An active call may carry no room id; only then, or with no call, does the coordinator's own
    // id count.
    if (VoiceCallSession *call = controller->calls()->activeCall(); call && call->roomId())
        return *call->roomId();
    const auto roomId = controller->calls()->activeCallRoomId();
    return roomId ? QVariant(*roomId) : QVariant();
}

bool GroupChatPageState::hasActiveCall() const
{
    return controller() && controller()->calls()->hasActiveCall();
}

QVariantMap GroupChatPageState::sheetSnapshot() const
{
    if (!m_thread)
        return {};
    const qint64 me = currentUserId();
    QVariantList members;
    for (const AppUser &member : m_thread->members())
        members.append(QVariantMap{{QStringLiteral("user"), QVariant::fromValue(member)},
                                   {QStringLiteral("isSelf"), me != 0 && member.id() == me}});
    QVariantList rooms;
    for (const VoiceRoom &room : m_thread->voiceRooms())
        rooms.append(QVariantMap{{QStringLiteral("id"), room.id()}, {QStringLiteral("name"), room.name()}});
    return {
        {QStringLiteral("name"), m_thread->group().name()},
        {QStringLiteral("isOwner"), m_thread->group().ownerId() == me},
        {QStringLiteral("members"), members},
        {QStringLiteral("rooms"), rooms},
    };
}

QString GroupChatPageState::participantsText(qint64 roomId) const
{
    const QList<VoiceRoomParticipant> known
        = controller() ? controller()->calls()->participantsForVoiceRoom(roomId) : QList<VoiceRoomParticipant>();
    if (known.isEmpty())
        return QStringLiteral("Bilinen katılımcı yok");
    QStringList names;
    for (const VoiceRoomParticipant &participant : known)
        names.append(participant.name());
    return names.join(QStringLiteral(", "));
}

bool GroupChatPageState::hasKnownParticipants(qint64 roomId) const
{
    return controller() && !controller()->calls()->participantsForVoiceRoom(roomId).isEmpty();
}

Operation *GroupChatPageState::invite()
{
    // The steps have already begun when Operation::start receives the task, since a QCoro task
    // runs up to its first suspension on creation; the same holds for the other actions below.
    return Operation::start(inviteFlow());
}
Operation *GroupChatPageState::createRoom()
{
    return Operation::start(createRoomFlow());
}
Operation *GroupChatPageState::deleteRoom(qint64 roomId)
{
    return Operation::start(deleteRoomFlow(roomId));
}
Operation *GroupChatPageState::removeMember(qint64 userId)
{
    return Operation::start(removeMemberFlow(userId));
}
Operation *GroupChatPageState::leave()
{
    return Operation::start(leaveFlow());
}
Operation *GroupChatPageState::deleteGroup()
{
    return Operation::start(deleteGroupFlow());
}

Operation *GroupChatPageState::endCall()
{
    QPointer<ControllerParts> controller = this->controller();
    // Without a controller the caller still gets an Operation, one whose task finishes at once,
    // instead of null.
    if (!controller)
        return Operation::start([]() -> QCoro::Task<void> { co_return; }());
    return Operation::start(controller->calls()->endActiveVoiceCall());
}

QCoro::Task<void> GroupChatPageState::inviteFlow()
{
    // An exception thrown in the steps, even before their first suspension, is stored in the task
    // and surfaces when it is awaited, so noApi() and failed requests reach guarded() the same
    // way.
    return guarded(inviteSteps());
}
QCoro::Task<void> GroupChatPageState::createRoomFlow()
{
    return guarded(createRoomSteps());
}
QCoro::Task<void> GroupChatPageState::deleteRoomFlow(qint64 roomId)
{
    return guarded(deleteRoomSteps(roomId));
}
QCoro::Task<void> GroupChatPageState::removeMemberFlow(qint64 userId)
{
    return guarded(removeMemberSteps(userId));
}
QCoro::Task<void> GroupChatPageState::leaveFlow()
{
    return guarded(leaveSteps());
}
QCoro::Task<void> GroupChatPageState::deleteGroupFlow()
{
    return guarded(deleteGroupSteps());
}

QCoro::Task<void> GroupChatPageState::inviteSteps()
{
    QPointer<GroupChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    QPointer<Prompts> prompts = this->prompts();
    const qint64 groupId = m_group.id();
    if (!api)
        throw noApi();
    if (!prompts)
        co_return;
    const std::optional<QString> code
        = co_await prompts->textDialog(QStringLiteral("VELKARI kodu"), QStringLiteral("Gruba davet"));
    // The page or the API can go away while the dialog is open, so both are checked again. An
    // empty optional means there is nothing to send.
    if (!self || !code || !api)
        co_return;
    co_await api->inviteToGroup(groupId, code->trimmed());
    if (self)
        snack(QStringLiteral("Davet gönderildi."), false);
}

QCoro::Task<void> GroupChatPageState::createRoomSteps()
{
    QPointer<GroupChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    QPointer<Prompts> prompts = this->prompts();
    const qint64 groupId = m_group.id();
    if (!api)
        throw noApi();
    if (!prompts)
        co_return;
    const std::optional<QString> name
        = co_await prompts->textDialog(QStringLiteral("Oda adı"), QStringLiteral("Sesli oda"));
    if (!self || !name || !api)
        co_return;
    co_await api->createVoiceRoom(groupId, name->trimmed());
    if (self)
        co_await load(true);
}

QCoro::Task<void> GroupChatPageState::deleteRoomSteps(qint64 roomId)
{
    QPointer<GroupChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    if (!api)
        throw noApi();
    // The group id is read before the coroutine suspends; after the await, only self tells whether
    // the page still exists.
    co_await api->deleteVoiceRoom(m_group.id(), roomId);
    if (self)
        co_await load(true);
}

QCoro::Task<void> GroupChatPageState::removeMemberSteps(qint64 userId)
{
    QPointer<GroupChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    if (!api)
        throw noApi();
    co_await api->removeMember(m_group.id(), userId);
    if (self)
        co_await load(true);
}

QCoro::Task<void> GroupChatPageState::leaveSteps()
{
    QPointer<GroupChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    QPointer<ControllerParts> controller = this->controller();
    if (!api || !controller)
        throw noApi();
    // Leaving has to come first: a reconnect before it would still find the old membership.
    co_await api->leaveGroup(m_group.id());
    // The hub's group subscriptions follow the memberships it knew at connect time.
    if (controller)
        co_await controller->session()->reconnectRealtimeChannels();
    // The view closes the page on this signal and may destroy it, so what follows uses only the
    // local controller pointer.
    if (self)
        emit closeRequested();
    // Not awaited, so the operation doesn't wait for the refresh, and a failed refresh doesn't
    // turn a completed leave into a failed one.
    if (controller)
        ignoreFuture(controller->dashboardStore()->refreshDashboard(false),
                     QStringLiteral("Dashboard refresh skipped"));
}

QCoro::Task<void> GroupChatPageState::deleteGroupSteps()
{
    QPointer<GroupChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    QPointer<ControllerParts> controller = this->controller();
    QPointer<Prompts> prompts = this->prompts();
    const qint64 groupId = m_group.id();
    if (!api || !controller)
        throw noApi();
    if (!prompts)
        co_return;
    const std::optional<bool> sure = co_await prompts->confirm(QStringLiteral("Grup ve mesajları silinsin mi?"));
    // An empty optional and false both stop here: only an explicit true deletes the group.
    if (!self || sure != std::optional<bool>(true) || !api)
        co_return;
    co_await api->deleteGroup(groupId);
    if (self)
        emit closeRequested();
    if (controller)
        ignoreFuture(controller->dashboardStore()->refreshDashboard(false),
                     QStringLiteral("Dashboard refresh skipped"));
}

QCoro::Task<ConversationPage> GroupChatPageState::fetchPage(std::optional<qint64> beforeId)
{
    QPointer<VelkariApi> api = this->api();
    const qint64 groupId = m_group.id();
    if (!api)
        throw noApi();
    const GroupThread thread = co_await api->groupThread(groupId, beforeId);
    ConversationPage page;
    page.messages = thread.messages();
    page.hasMore = thread.hasMore();
    page.nextBeforeId = thread.nextBeforeId();
    // The whole thread travels along because its members and rooms are needed later; it must stay
    // a GroupThread, the type applyThread() unpacks.
    page.thread = QVariant::fromValue(thread);
    co_return page;
}

QCoro::Task<ChatMessage> GroupChatPageState::postMessage(std::optional<UploadFile> file, QString text,
                                                         std::shared_ptr<RequestControl> control)
{
    QPointer<VelkariApi> api = this->api();
    const qint64 groupId = m_group.id();
    if (!api)
        throw noApi();
    ChatMessage stored = co_await api->sendMessage(std::move(file), text, groupId, std::nullopt, std::move(control));
    co_return stored;
}

QCoro::Task<ApiResult<void>> GroupChatPageState::postReadReceipt(qint64 lastMessageId)
{
    QPointer<VelkariApi> api = this->api();
    const qint64 groupId = m_group.id();
    if (!api)
        throw noApi();
    ApiResult<void> result = co_await api->markGroupRead(groupId, lastMessageId);
    co_return result;
}

bool GroupChatPageState::concerns(const RealtimeMessageChange &change) const
{
    return change.matchesGroup(m_group.id());
}

qint64 GroupChatPageState::unreadNow() const
{
    if (ControllerParts *controller = this->controller()) {
        // Held in a named local so that the dashboard outlives the loop over its groups. Its count
        // comes first because m_group keeps the value the opener handed over, which serves when
        // the group isn't listed.
        const ChatDashboard dashboard = controller->dashboardStore()->dashboard();
        for (const ChatGroup &group : dashboard.groups())
            if (group.id() == m_group.id())
                return group.unread();
    }
    return m_group.unread();
}

void GroupChatPageState::registerOpen()
{
    if (controller())
        controller()->dashboardStore()->setActiveGroup(m_group.id());
}

void GroupChatPageState::unregisterOpen()
{
    // A page opened above (a member's direct chat) may hold the slot: leave it alone.
    if (controller() && controller()->dashboardStore()->activeGroupId() == m_group.id())
        controller()->dashboardStore()->setActiveGroup(std::nullopt);
}

void GroupChatPageState::applyThread(const QVariant &thread)
{
    // Taken before m_thread is replaced: the first thread switches the shown group from m_group to
    // its own, and later ones notify only when the group differs.
    const ChatGroup before = shownGroup();
    m_thread = thread.value<GroupThread>();
    if (before != shownGroup())
        emit shownGroupChanged();
}

} // namespace velkari
