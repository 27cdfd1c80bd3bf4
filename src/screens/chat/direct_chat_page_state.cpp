/*
 * Fills in the hooks of ConversationState for a chat with one partner, whose code is the key for
 * requests, real-time matching and the open-conversation slot. Setting the partner calls start(),
 * and from then on the base class decides when to fetch, post or send receipts, and hands each
 * applied thread back through applyThread(). Friend state, menu entries and call mode are computed
 * on demand from the thread, the dashboard and the active call, so the code here mainly has to
 * emit the right change signals. Menu actions run one at a time, and a completed one reloads both
 * the conversation and the dashboard.
 */
#include "direct_chat_page_state.h"

#include "controller/call_coordinator.h"
#include "controller/dashboard_store.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "operation.h"

#include <QJSValue>
#include <QJsonObject>
#include <stdexcept>

namespace velkari {

// Accepts a partner in whatever form QML passes it: an AppUser, a script value or a plain map.
// Anything else gives a default AppUser instead of an error.
AppUser appUserFromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<AppUser>())
        return value.value<AppUser>();
    // Unwraps the script value and goes through the checks again; a plain script object comes back
    // as a map and is read by the JSON branch below.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return appUserFromVariant(value.value<QJSValue>().toVariant());
    if (value.canConvert<QVariantMap>())
        return AppUser::fromJson(QJsonObject::fromVariantMap(value.toMap()));
    return AppUser();
}

DirectChatPageState::DirectChatPageState(QObject *parent)
    : ConversationState(parent)
{
    // The header names the partner; own messages never show a sender line.
    messages()->setSenderLines(false);
    // The controller can arrive or change after construction, so the dashboard and call
    // connections are made when it does, not here.
    connect(this, &ConversationState::controllerChanged, this, &DirectChatPageState::watchController);
}

DirectChatPageState::~DirectChatPageState()
{
    // Has to run here: once the base destructor runs, the unregisterOpen() override that close()
    // needs no longer exists.
    close();
}

void DirectChatPageState::setPartner(const QVariant &partner)
{
    const AppUser user = appUserFromVariant(partner);
    // An equal partner emits nothing, so a binding that evaluates again with the same value causes
    // no updates.
    if (user == m_partner)
        return;
    // The conversation is fixed once open: a page shows one partner.
    if (started())
        return;
    m_partner = user;
    emit partnerChanged();
    emit draftKeyChanged();
    emit shownPartnerChanged();
    emit friendChanged();
    emit menuEntriesChanged();
    emit callModeChanged();
    // Comes after the assignment because the requests and the slot read m_partner. It does nothing
    // until the view is complete and the controller is set, so the order in which those arrive
    // does not matter.
    start();
}

void DirectChatPageState::watchController()
{
    // Dropping the old connections first keeps a replaced controller from still triggering signals
    // here. Disconnecting a connection that was never made is harmless.
    disconnect(m_dashboardWatch);
    disconnect(m_callWatch);
    if (!controller())
        return;
    m_dashboardWatch = connect(controller()->dashboardStore(), &DashboardStore::dashboardChanged, this, [this] {
        emit friendChanged();
        emit menuEntriesChanged();
    });
    m_callWatch = connect(controller()->calls(), &CallCoordinator::activeCallChanged, this,
                          &DirectChatPageState::callModeChanged);
}

// Either source is enough: the flag on the shown partner or a matching code in the dashboard's
// friends. After a removal both must be up to date before this turns false, which is why runMenu()
// reloads both.
bool DirectChatPageState::isFriend() const
{
    const AppUser shown = shownPartner();
    if (shown.isFriend())
        return true;
    if (!controller())
        return false;
    const ChatDashboard dashboard = controller()->dashboardStore()->dashboard();
    const QList<AppUser> &friends = dashboard.friends();
    return std::any_of(friends.cbegin(), friends.cend(),
                       [&](const AppUser &user) { return user.velkariCode() == shown.velkariCode(); });
}

// The "value" strings are the keys menuAction() compares against, so a new entry needs a branch
// there too. A friend who is not blocked gets removeFriend, block and report; a blocked partner
// gets only unblock and report.
QVariantList DirectChatPageState::menuEntries() const
{
    auto entry = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    QVariantList entries;
    if (blocked()) {
        entries.append(entry(QStringLiteral("Engeli kaldır"), QStringLiteral("unblock")));
    } else {
        if (isFriend())
            entries.append(entry(QStringLiteral("Arkadaşlıktan çıkar"), QStringLiteral("removeFriend")));
        else
            entries.append(entry(QStringLiteral("Arkadaş ekle"), QStringLiteral("friend")));
        entries.append(entry(QStringLiteral("Engelle"), QStringLiteral("block")));
    }
    entries.append(entry(QStringLiteral("Şikayet et"), QStringLiteral("report")));
    return entries;
}

DirectChatPageState::CallMode DirectChatPageState::callMode() const
{
    VoiceCallSession *call = controller() ? controller()->calls()->activeCall() : nullptr;
    if (call) {
        // A running call outranks the block state. A call without a peer code counts as a call
        // with someone else.
        const auto peer = call->peerCode();
        if (peer && *peer == shownPartner().velkariCode())
            return CallMode::EndCall;
        return CallMode::OtherCall;
    }
    return blocked() ? CallMode::Blocked : CallMode::Available;
}

void DirectChatPageState::setMenuBusy(bool busy)
{
    if (busy == m_menuBusy)
        return;
    m_menuBusy = busy;
    emit menuBusyChanged();
}

Operation *DirectChatPageState::menu(const QString &value)
{
    return Operation::start(runMenu(value));
}

Operation *DirectChatPageState::endCall()
{
    QPointer<ControllerParts> controller = this->controller();
    // Without a controller the caller still gets an Operation, one with nothing to do.
    if (!controller)
        return Operation::start([]() -> QCoro::Task<void> { co_return; }());
    return Operation::start(controller->calls()->endActiveVoiceCall());
}

// Gives true only when a request was made and returned; a dismissed dialog or an unknown value
// gives false, and exceptions pass to runMenu(). The strings are taken by value because they must
// survive the suspensions.
QCoro::Task<bool> DirectChatPageState::menuAction(QString value, QString code)
{
    QPointer<DirectChatPageState> self(this);
    QPointer<VelkariApi> api = this->api();
    QPointer<Prompts> prompts = this->prompts();
    if (!api)
        throw std::logic_error("no API client");
    if (value == QLatin1String("friend")) {
        co_await api->addFriend(code);
    } else if (value == QLatin1String("removeFriend")) {
        co_await api->removeFriend(code);
    } else if (value == QLatin1String("block")) {
        co_await api->block(code);
    } else if (value == QLatin1String("unblock")) {
        co_await api->unblock(code);
    } else if (value == QLatin1String("report")) {
        if (!prompts)
            co_return false;
        const std::optional<QString> reason
            = co_await prompts->textDialog(QStringLiteral("Neden"), QStringLiteral("Şikayet nedeni"));
        // The page or the prompts can disappear while a dialog is open, so the guards are checked
        // after each wait, before the next use.
        if (!self || !reason || !prompts)
            co_return false;
        const std::optional<PickedFile> evidence = co_await prompts->pickUpload(Prompts::FileKind::Image);
        if (!self || !evidence || !api)
            co_return false;
        const UploadFile file{QStringLiteral("file"), evidence->fileName, evidence->bytes};
        co_await api->reportUser(code, file, reason->trimmed());
    } else {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> DirectChatPageState::runMenu(QString value)
{
    QPointer<DirectChatPageState> self(this);
    QPointer<ControllerParts> controller = this->controller();
    if (!started() || m_menuBusy)
        co_return;
    // Set before the first suspension, so a second tap during a dialog or request is turned away
    // above.
    setMenuBusy(true);
    bool ran = false;
    std::exception_ptr failure;
    try {
        const bool done = co_await menuAction(value, m_partner.velkariCode());
        ran = done;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setMenuBusy(false);
    if (failure) {
        reportFailure(failure);
        co_return;
    }
    // A cancelled report ends here silently, with no success message and no reload.
    if (!ran)
        co_return;
    snack(QStringLiteral("İşlem tamamlandı."), false);
    startLoad(false);
    if (controller)
        ignoreFuture(controller->dashboardStore()->refreshDashboard(true), QStringLiteral("Dashboard refresh skipped"));
}

QCoro::Task<ConversationPage> DirectChatPageState::fetchPage(std::optional<qint64> beforeId)
{
    QPointer<VelkariApi> api = this->api();
    // Copied before the wait, so the request does not depend on the page staying alive.
    const QString code = m_partner.velkariCode();
    if (!api)
        throw std::logic_error("no API client");
    const DirectThread thread = co_await api->directThread(code, beforeId);
    ConversationPage page;
    page.messages = thread.messages();
    page.hasMore = thread.hasMore();
    page.nextBeforeId = thread.nextBeforeId();
    // The base class carries the thread without knowing its type; applyThread() unpacks it again.
    page.thread = QVariant::fromValue(thread);
    co_return page;
}

QCoro::Task<ChatMessage> DirectChatPageState::postMessage(std::optional<UploadFile> file, QString text,
                                                          std::shared_ptr<RequestControl> control)
{
    QPointer<VelkariApi> api = this->api();
    const QString code = m_partner.velkariCode();
    if (!api)
        throw std::logic_error("no API client");
    ChatMessage stored = co_await api->sendMessage(std::move(file), text, std::nullopt, code, std::move(control));
    co_return stored;
}

QCoro::Task<ApiResult<void>> DirectChatPageState::postReadReceipt(qint64 lastMessageId)
{
    QPointer<VelkariApi> api = this->api();
    const QString code = m_partner.velkariCode();
    // The exception ends in sendReceipt(), which logs it and leaves the id unmarked.
    if (!api)
        throw std::logic_error("no API client");
    ApiResult<void> result = co_await api->markDirectRead(code, lastMessageId);
    co_return result;
}

bool DirectChatPageState::concerns(const RealtimeMessageChange &change) const
{
    return change.matchesDirect(m_partner.velkariCode());
}

// The dashboard's count wins over the one that came with the partner, even when it is 0: with 3 in
// the contacts and 1 in m_partner the result is 3. The partner's own count serves only when there
// is no controller or no matching contact.
qint64 DirectChatPageState::unreadNow() const
{
    if (controller()) {
        const ChatDashboard dashboard = controller()->dashboardStore()->dashboard();
        for (const AppUser &contact : dashboard.contacts())
            if (contact.velkariCode() == m_partner.velkariCode())
                return contact.unread();
    }
    return m_partner.unread();
}

void DirectChatPageState::registerOpen()
{
    if (controller())
        controller()->dashboardStore()->setActiveDirect(m_partner.velkariCode());
}

void DirectChatPageState::unregisterOpen()
{
    // A page opened above may have taken the slot meanwhile: leave its entry alone.
    if (controller() && controller()->dashboardStore()->activeDirectCode() == m_partner.velkariCode())
        controller()->dashboardStore()->setActiveDirect(std::nullopt);
}

void DirectChatPageState::applyThread(const QVariant &thread)
{
    const DirectThread next = thread.value<DirectThread>();
    // The old values must be read before m_thread is replaced, or the comparison below would never
    // see a difference. Silent reloads that change neither value then emit nothing.
    const bool wasBlocked = blocked();
    const AppUser before = shownPartner();
    m_thread = next;
    if (before != shownPartner() || wasBlocked != blocked()) {
        emit shownPartnerChanged();
        emit friendChanged();
        emit menuEntriesChanged();
        emit callModeChanged();
    }
}

} // namespace velkari
