#include "conversation_state.h"

#include "controller/dashboard_store.h"
#include "controller/screen_services.h"
#include "controller/session_state.h"
#include "store/local_store.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "models/debug_log.h"
#include "conversation_previews.h"
#include "operation.h"
#include "message_file_saver.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace velkari {

ConversationState::ConversationState(QObject *parent)
    : ScreenState(parent)
    , m_messages(new ChatMessageModel(this))
{
}

ConversationState::~ConversationState() = default;

void ConversationState::close()
{
    if (!m_started)
        return;
    m_started = false;
    disconnect(m_realtime);
    disconnect(m_hubBack);
    unregisterOpen();
}

void ConversationState::controllerSet(ControllerParts *)
{
    start();
}

void ConversationState::componentComplete()
{
    m_complete = true;
    start();
}

void ConversationState::start()
{
    if (!m_complete || m_started || !m_controller || !hasTarget())
        return;
    m_started = true;
    // Read before the first page's receipt clears it.
    m_unreadAtOpen = unreadNow();
    registerOpen();
    m_realtime = connect(m_controller->dashboardStore(), &DashboardStore::realtimeChanges, this,
                         &ConversationState::onRealtimeChange);
    // The server does not send again what came while the hub was away: the
    // open page catches up by itself when it is back.
    m_hubBack = connect(m_controller->services()->realtime(), &RealtimeService::connectedChanged, this,
                        [this](bool connected) {
                            if (connected)
                                startLoad(true);
                        });
    if (LocalStore *store = m_controller->services()->localStore()) {
        store->touchConversation(draftKey());
        ignoreFuture(showStoredThenLoad(), QStringLiteral("Conversation load skipped"));
        return;
    }
    startLoad(false);
}

QCoro::Task<void> ConversationState::showStoredThenLoad()
{
    QPointer<ConversationState> self(this);
    QPointer<LocalStore> store = m_controller->services()->localStore();
    std::optional<StoredConversation> stored;
    if (store) {
        // At once when the stored conversations are read already (the usual case).
        std::optional<StoredConversation> kept = co_await store->conversation(draftKey());
        stored = std::move(kept);
    }
    if (!self || !m_started)
        co_return;
    // Only while nothing of the server's is on screen; its page then merges in
    // as any newest page does: the span it covers is replaced, older rows stay.
    if (stored && !stored->messages.isEmpty() && m_newestApplied == 0 && m_messages->count() == 0) {
        m_messages->replaceAll(stored->messages);
        m_lastThread = stored->thread;
        applyThread(stored->thread);
        setPaging(stored->hasMore, stored->nextBeforeId);
    }
    co_await load(false);
}

void ConversationState::keepStored()
{
    LocalStore *store = m_controller ? m_controller->services()->localStore() : nullptr;
    if (!store || !m_hasThread)
        return;
    StoredConversation conversation;
    conversation.key = draftKey();
    conversation.thread = m_lastThread;
    conversation.messages = m_messages->items();
    conversation.hasMore = m_hasMore;
    conversation.nextBeforeId = m_nextBeforeId;
    store->keepConversation(std::move(conversation));
}

// Only takes the open slot again. The connection made in start() stays up while another page
// covers this one, so no load is started here.
void ConversationState::activate()
{
    if (m_started && m_controller)
        registerOpen();
}

void ConversationState::onRealtimeChange(const RealtimeMessageChange &change)
{
    // Any event type counts: also changes the signed-in user caused elsewhere.
    if (concerns(change))
        startLoad(true);
}

void ConversationState::startLoad(bool silent)
{
    // load() never throws; it stops by itself once the page is gone.
    ignoreFuture(load(silent), QStringLiteral("Conversation load skipped"));
}

qint64 ConversationState::currentUserId() const
{
    if (!m_controller)
        return 0;
    const auto user = m_controller->session()->user();
    return user ? user->id() : 0;
}

Operation *ConversationState::loadMore()
{
    return Operation::start(loadOlder());
}

Operation *ConversationState::deleteMessage(qint64 messageId)
{
    return Operation::start(remove(messageId));
}

Operation *ConversationState::confirmDelete(qint64 messageId)
{
    return Operation::start(askAndRemove(messageId));
}

Operation *ConversationState::saveAttachment(qint64 messageId)
{
    return Operation::start(saveAttachmentFlow(messageId));
}

QCoro::Task<void> ConversationState::askAndRemove(qint64 messageId)
{
    QPointer<ConversationState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    // The row is used only before the question is asked. The list can change while the dialog is
    // open, so the delete itself goes by message id.
    const int row = m_messages->rowOf(messageId);
    // Only own messages can be deleted from here.
    if (!prompts || row < 0 || m_messages->at(row).senderId() != currentUserId() || currentUserId() == 0)
        co_return;
    const std::optional<bool> sure = co_await prompts->confirm(QStringLiteral("Mesaj silinsin mi?"));
    // Only an explicit yes passes: an empty answer and false both differ from an optional holding
    // true.
    if (!self || sure != std::optional<bool>(true))
        co_return;
    co_await remove(messageId);
}

QCoro::Task<void> ConversationState::saveAttachmentFlow(qint64 messageId)
{
    const int row = m_messages->rowOf(messageId);
    if (row < 0)
        co_return;
    co_await saveMessageFile(api(), m_prompts, m_messages->at(row));
}

void ConversationState::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

void ConversationState::setLoadingMore(bool loadingMore)
{
    if (loadingMore == m_loadingMore)
        return;
    m_loadingMore = loadingMore;
    emit loadingMoreChanged();
    // canLoadMore() depends on m_loadingMore, so its own signal has to be checked here as well.
    updateCanLoadMore();
}

// m_canLoadMore is only the value last announced; the getter computes afresh. Comparing the two
// emits the signal on real changes alone, so each setter of an input must call this afterwards.
void ConversationState::updateCanLoadMore()
{
    if (canLoadMore() == m_canLoadMore)
        return;
    m_canLoadMore = canLoadMore();
    emit canLoadMoreChanged();
}

void ConversationState::setLoadError(const QString &text)
{
    if (text == m_loadError)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

// threadChanged is emitted for the first page only, because hasThread never turns false again.
void ConversationState::setPaging(bool hasMore, std::optional<qint64> nextBeforeId)
{
    const bool first = !m_hasThread;
    m_hasThread = true;
    m_hasMore = hasMore;
    m_nextBeforeId = nextBeforeId;
    if (first)
        emit threadChanged();
    updateCanLoadMore();
}

QList<ChatMessage> ConversationState::reconciled(QList<ChatMessage> page, int mark) const
{
    // Changes replay in the order they were recorded, so a message sent and then deleted during
    // one load is appended and erased again. With mark 4, a send recorded as 5 is added if the
    // page lacks its id and left alone if the page has it, while a change marked 4 is skipped
    // because it was finished before the load began.
    for (const Change &change : m_changes) {
        if (change.mark <= mark)
            continue;
        const qint64 id = change.id;
        const auto at = std::find_if(page.begin(), page.end(), [id](const ChatMessage &m) { return m.id() == id; });
        if (change.deleted) {
            if (at != page.end())
                page.erase(at);
        } else if (at == page.end()) {
            page.append(change.message);
        }
    }
    return page;
}

void ConversationState::recordChange(Change change)
{
    // Only loads that run now can hold a page older than this change.
    if (m_loadsRunning == 0)
        return;
    // Callers pass 0 and the real mark is set here. Counting up first gives the first change mark
    // 1, above the mark 0 of a load that was already running. The counter is not reset when the
    // list is cleared, so marks held by loads stay comparable.
    change.mark = ++m_changeMark;
    m_changes.append(std::move(change));
}

// A load lowers m_loadsRunning before it calls this, so it must have finished reading m_changes by
// then. With two loads running, the first to end leaves the list for the second.
void ConversationState::forgetChangesWhenIdle()
{
    if (m_loadsRunning == 0)
        m_changes.clear();
}

void ConversationState::sendReceiptIfNewer(const QList<ChatMessage> &page)
{
    const qint64 largest = ChatMessageModel::largestIncomingId(page, currentUserId());
    if (largest <= std::max({m_lastReceiptId, m_receiptSending, m_receiptWanted}))
        return;
    // One receipt on its way at a time; a burst sends the largest when it is back.
    if (m_receiptSending != 0) {
        m_receiptWanted = largest;
        return;
    }
    ignoreFuture(sendReceipt(largest), receiptLabel());
}

QCoro::Task<void> ConversationState::sendReceipt(qint64 lastMessageId)
{
    QPointer<ConversationState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    m_receiptSending = lastMessageId;
    std::exception_ptr failure;
    try {
        co_await postReadReceipt(lastMessageId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The dashboard counted these as unread until now; the page may be gone
    // already (read, then back), its badges must follow all the same.
    if (!failure && controller)
        ignoreFuture(controller->dashboardStore()->refreshDashboard(true), QStringLiteral("Dashboard refresh skipped"));
    if (!self)
        co_return;
    m_receiptSending = 0;
    const qint64 wanted = std::exchange(m_receiptWanted, 0);
    if (failure) {
        // Not marked: the next load sends it again.
        debugLog(receiptLabel() + QStringLiteral(": ") + failureLogText(failure));
        co_return;
    }
    m_lastReceiptId = std::max(m_lastReceiptId, lastMessageId);
    if (wanted > m_lastReceiptId)
        ignoreFuture(sendReceipt(wanted), receiptLabel());
}

void ConversationState::placeUnreadSeparator(const QList<ChatMessage> &shown)
{
    if (m_separatorPlaced)
        return;
    m_separatorPlaced = true;
    m_messages->setUnreadSeparatorId(ChatMessageModel::firstUnreadId(shown, currentUserId(), m_unreadAtOpen));
}

QCoro::Task<void> ConversationState::load(bool silent)
{
    QPointer<ConversationState> self(this);
    if (!m_started)
        co_return;
    const int number = ++m_newestStarted;
    const int mark = m_changeMark;
    ++m_loadsRunning;
    if (!silent && ++m_visibleLoads == 1)
        emit loadingChanged();

    std::optional<ConversationPage> page;
    std::exception_ptr failure;
    try {
        ConversationPage fetched = co_await fetchPage(std::nullopt);
        page.emplace(std::move(fetched));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_loadsRunning;
    if (!silent && --m_visibleLoads == 0)
        emit loadingChanged();

    // A newer load is on screen already: this older answer says nothing new.
    if (number < m_newestApplied) {
        forgetChangesWhenIdle();
        co_return;
    }
    if (failure) {
        forgetChangesWhenIdle();
        // Without a first page the chat is not empty but unknown: the page says why.
        if (!m_hasThread)
            setLoadError(screenFailureMessage(failure));
        else if (m_newestApplied == 0 && isServerUnreachable(failure))
            // Read from the local store offline: the connection bar says so, a snack on every chat would not help.
            debugLog(QStringLiteral("Conversation load skipped: ") + failureLogText(failure));
        else
            reportFailure(failure);
        co_return;
    }
    m_newestApplied = number;
    setLoadError(QString());
    const QList<ChatMessage> shown = reconciled(page->messages, mark);
    forgetChangesWhenIdle();
    // The rows paged back to stay: the page replaces only the span it covers.
    const QList<ChatMessage> older = olderThanPage(*page);
    m_messages->replaceAll(older + shown);
    if (!shown.isEmpty())
        if (ConversationPreviews *book = ConversationPreviews::of(controller()))
            book->noteMessage(draftKey(), shown.last(), currentUserId());
    placeUnreadSeparator(shown);
    m_lastThread = page->thread;
    applyThread(page->thread);
    if (older.isEmpty())
        setPaging(page->hasMore, page->nextBeforeId);
    else
        setPaging(m_hasMore, m_nextBeforeId); // "Daha eski" goes on from the oldest row shown
    keepStored();
    sendReceiptIfNewer(page->messages);
}

QList<ChatMessage> ConversationState::olderThanPage(const ConversationPage &page) const
{
    // The whole conversation, or none: nothing older to keep.
    if (!page.hasMore || page.messages.isEmpty())
        return {};
    qint64 oldest = page.messages.first().id();
    for (const ChatMessage &message : page.messages)
        oldest = std::min(oldest, message.id());
    QList<ChatMessage> older;
    bool overlaps = false;
    for (const ChatMessage &message : m_messages->items()) {
        if (message.id() < oldest)
            older.append(message);
        else
            overlaps = true;
    }
    // More arrived than one page holds: the rows kept would sit above a gap.
    if (!overlaps)
        return {};
    return older;
}

QCoro::Task<void> ConversationState::loadOlder()
{
    QPointer<ConversationState> self(this);
    if (!m_started || !m_hasThread || !m_nextBeforeId || m_loadingMore)
        co_return;
    const qint64 beforeId = *m_nextBeforeId;
    const int mark = m_changeMark;
    ++m_loadsRunning;
    setLoadingMore(true);

    std::optional<ConversationPage> page;
    std::exception_ptr failure;
    try {
        ConversationPage fetched = co_await fetchPage(beforeId);
        page.emplace(std::move(fetched));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_loadsRunning;
    setLoadingMore(false);
    if (failure) {
        forgetChangesWhenIdle();
        reportFailure(failure);
        co_return;
    }
    // Newest pages that landed meanwhile kept the rows paged back to; only a
    // list replaced as a whole (the oldest row is another) would leave a gap.
    if (m_nextBeforeId != std::optional<qint64>(beforeId)) {
        forgetChangesWhenIdle();
        co_return;
    }
    const qint64 oldestShown = m_messages->count() > 0 ? m_messages->at(0).id() : beforeId;
    QList<ChatMessage> older;
    for (const ChatMessage &message : page->messages)
        if (message.id() < oldestShown && !m_messages->containsKey(message.id()))
            older.append(message);
    // Messages deleted meanwhile stay deleted; a send is never older.
    QList<ChatMessage> kept;
    for (const ChatMessage &message : older) {
        const bool deleted = std::any_of(m_changes.cbegin(), m_changes.cend(), [&](const Change &change) {
            return change.deleted && change.mark > mark && change.id == message.id();
        });
        if (!deleted)
            kept.append(message);
    }
    forgetChangesWhenIdle();
    m_messages->insertAt(0, kept);
    m_lastThread = page->thread;
    applyThread(page->thread);
    setPaging(page->hasMore, page->nextBeforeId);
    keepStored();
}

QCoro::Task<bool> ConversationState::send(QString text, std::optional<UploadFile> file,
                                          std::shared_ptr<RequestControl> control)
{
    QPointer<ConversationState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    if (!m_started || m_sending)
        co_return false;
    setSending(true);
    std::optional<ChatMessage> stored;
    std::exception_ptr failure;
    try {
        ChatMessage message = co_await postMessage(std::move(file), text, std::move(control));
        stored.emplace(std::move(message));
    } catch (...) {
        failure = std::current_exception();
    }
    // The composer's draft outlives the page: it needs to know what was stored.
    if (!self)
        co_return stored.has_value();
    setSending(false);
    if (isAbortedByUser(failure)) {
        snack(QStringLiteral("Gönderim iptal edildi."), false);
        co_return false;
    }
    if (failure) {
        reportFailure(failure);
        co_return false;
    }
    recordChange(Change{0, false, stored->id(), *stored});
    // A reload that already holds it changed its row; it is never shown twice.
    m_messages->upsert(*stored);
    keepStored();
    if (ConversationPreviews *book = ConversationPreviews::of(controller))
        book->noteMessage(draftKey(), *stored, currentUserId());
    if (controller)
        ignoreFuture(controller->dashboardStore()->refreshDashboard(true), QStringLiteral("Dashboard refresh skipped"));
    co_return true;
}

// The exception thrown without an API client is caught in remove() and ends in the same snack as a
// server failure.
QCoro::Task<void> ConversationState::deleteOnServer(qint64 messageId)
{
    QPointer<VelkariApi> api = this->api();
    if (!api)
        throw std::logic_error("no API client");
    co_await api->deleteMessage(messageId);
}

QCoro::Task<void> ConversationState::remove(qint64 messageId)
{
    QPointer<ConversationState> self(this);
    if (!m_started)
        co_return;
    std::exception_ptr failure;
    try {
        co_await deleteOnServer(messageId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        reportFailure(failure);
        co_return;
    }
    recordChange(Change{0, true, messageId, {}});
    m_messages->removeKey(messageId);
    keepStored();
}

} // namespace velkari
