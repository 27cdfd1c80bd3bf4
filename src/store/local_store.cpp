/*
 * Keeps one signed-in account's chat data in a local database so it can be shown again at the next
 * start. A session change leads either to dropping the data or to fetching a key, opening the
 * database and reading it back. Database work runs as jobs on the store thread, while members are
 * touched only on the owner's side, so jobs capture copies and shared pointers. Each account
 * change raises m_generation, and a coroutine that resumes with an older number discards its
 * result. Writes gather in named slots and go out in batches, one transaction each.
 */
#include "local_store.h"

#include "models/debug_log.h"
#include "models/ignore_future.h"
#include "store_database.h"
#include "store_thread.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <utility>

namespace velkari {

namespace {
// The dashboard is a single row, so open() and keepDashboard() must use the same fixed name.
const QByteArray dashboardName = QByteArrayLiteral("dashboard");

// UTC milliseconds; eviction of conversations in memory compares these values to find the least
// recently used one.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Resumes all who wait on `outcome` and leaves it null. A null outcome is skipped, so paths that
// overlap, such as forget() after a finished open, may settle it again.
void settle(std::shared_ptr<detail::SharedOutcome<bool>> &outcome)
{
    // Taken out first: a waiter that resumes may start the next one.
    if (const auto taken = std::exchange(outcome, nullptr))
        taken->settle(true);
}

// Takes the pointer by value: settle() empties the member, and the copy in this coroutine keeps
// the outcome alive until the waiter has resumed.
QCoro::Task<void> waitFor(std::shared_ptr<detail::SharedOutcome<bool>> outcome)
{
    // Null means nothing is pending or it was settled already, so the caller goes on at once.
    if (!outcome)
        co_return;
    detail::SharedOutcome<bool>::Awaiter done{outcome};
    co_await done;
}
} // namespace

// The name given to the database holds this object's address in hex, so two stores alive at the
// same time get different names.
LocalStore::LocalStore(VelkariApi *api, QString folder, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_folder(std::move(folder))
    , m_thread(std::make_unique<StoreThread>())
    , m_db(std::make_shared<StoreDatabase>(m_folder, QStringLiteral("velkari-store-%1").arg(quintptr(this), 0, 16)))
{
    if (m_api) {
        connect(m_api, &VelkariApi::sessionChanged, this, &LocalStore::followSession);
        // A session loaded before this store was made.
        if (m_api->hasSession())
            followSession();
    }
}

LocalStore::~LocalStore()
{
    // What is still to be written reaches the disk before the thread stops.
    QList<Write> batch;
    // Collected in slot order, as flushLoop() does, since a later write may build on an earlier
    // one.
    for (const QString &slot : std::as_const(m_pendingOrder))
        batch.append(m_pending.value(slot));
    m_pending.clear();
    m_pendingOrder.clear();
    // Whoever still waits resumes now and finds nothing open.
    ++m_generation;
    // The state is reset before the settle() calls below, so a resumed waiter sees a closed store
    // and a changed generation.
    m_account.reset();
    m_usable = false;
    m_flushing = false;
    settle(m_opened);
    settle(m_conversationsRead);
    settle(m_flushDone);
    const std::shared_ptr<StoreDatabase> db = std::exchange(m_db, nullptr);
    const qint64 limit = m_sizeLimit;
    // Captures no `this`: the job works on copies and its own reference to the database. Nothing
    // is written when the database never opened, but close() is reached either way, also after a
    // StoreBroken.
    std::function<bool()> last = [db, batch, limit] {
        try {
            if (db->isOpen() && !batch.isEmpty() && db->begin()) {
                for (const Write &write : batch)
                    write(*db);
                db->evict(conversationLimit, previewLimit, limit);
                db->commit();
            }
        } catch (const StoreBroken &) {
        }
        // The connection closes on the thread that opened it.
        db->close();
        return true;
    };
    m_thread->run<bool>(std::move(last));
    m_thread.reset();
}

QString LocalStore::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("store"));
}

// Brings the store in line with the session. Repeated signals for the same account change nothing;
// going from account 7 to account 9 forgets 7 first and then opens for 9.
void LocalStore::followSession()
{
    if (!m_api)
        return;
    if (!m_api->hasSession()) {
        forget();
        return;
    }
    const std::optional<AppUser> user = m_api->currentUser();
    if (!user || user->id() <= 0)
        return; // opens once the account is known
    const QString account = QString::number(user->id());
    if (m_account == account)
        return;
    if (m_account)
        forget();
    m_account = account;
    // Arms forget() again: this account's data has to be dropped when it leaves.
    m_dropped = false;
    const quint64 generation = ++m_generation;
    // Both outcomes exist before open() starts, so a caller of ready() or conversation() right
    // after this waits instead of finding nothing pending.
    m_opened = std::make_shared<detail::SharedOutcome<bool>>();
    m_conversationsRead = std::make_shared<detail::SharedOutcome<bool>>();
    ignoreFuture(open(account, generation), QStringLiteral("Local store open skipped"));
}

void LocalStore::forget()
{
    // Raised first, so an open or read still under way for the old account cannot put its result
    // into the cleared members.
    ++m_generation;
    m_account.reset();
    m_usable = false;
    m_filePath.clear();
    m_storedDashboard.reset();
    m_storedPreviews.clear();
    m_keptDashboard.reset();
    m_openRead = {};
    m_openApplied = false;
    m_conversations.clear();
    m_conversationUse.clear();
    m_pending.clear();
    m_pendingOrder.clear();
    settle(m_opened);
    settle(m_conversationsRead);
    // Further calls without a new account in between clear memory again but queue no second drop.
    if (m_dropped)
        return;
    // Nothing of the account stays on disk for whoever comes next.
    m_dropped = true;
    const std::shared_ptr<StoreDatabase> db = m_db;
    std::function<bool()> drop = [db] {
        db->dropAll();
        return true;
    };
    m_thread->run<bool>(std::move(drop));
}

// Fetches the key, opens and reads on the store thread, applies the result and then loads the
// conversations. After each wait `self` is tested before m_generation, because reading the member
// of a destroyed store is not allowed.
QCoro::Task<void> LocalStore::open(QString account, quint64 generation)
{
    QPointer<LocalStore> self(this);
    QPointer<VelkariApi> api = m_api;
    QByteArray key;
    if (api) {
        QByteArray fetched = co_await api->localStoreKey();
        key = std::move(fetched);
    }
    if (!self || generation != m_generation)
        co_return;
    // Without a key the database is not opened. Both outcomes are still settled, or waiters would
    // hang; the log line appears once per store, not once per account.
    if (key.isEmpty()) {
        if (!std::exchange(m_noKeyringSaid, true))
            debugLog(QStringLiteral("No keyring reachable, no local store is kept"));
        settle(m_opened);
        settle(m_conversationsRead);
        co_return;
    }
    const std::shared_ptr<StoreDatabase> db = m_db;
    std::function<Opened()> work = [db, key, account] {
        Opened out;
        out.ok = db->open(key, account);
        if (!out.ok)
            return out;
        out.file = db->filePath();
        try {
            if (const std::optional<StoreRow> row = db->read(StoreKind::Dashboard, dashboardName))
                out.dashboard = decodeDashboard(row->payload);
            for (const StoreRow &row : db->readAll(StoreKind::Preview))
                if (std::optional<StoredPreview> preview = decodePreview(row.payload))
                    out.previews.append(std::move(*preview));
        } catch (const StoreBroken &) {
            // A broken read gives up the partial contents, but `ok` stays true, so the store
            // remains usable for new writes.
            out.dashboard.reset();
            out.previews.clear();
        }
        return out;
    };
    m_openApplied = false;
    // Kept in a member so that readNow() can block on this same read. The coroutine awaits its own
    // copy, since applyOpened() and forget() replace the member.
    m_openRead = m_thread->run<Opened>(std::move(work));
    QFuture<OffThread<Opened>> future = m_openRead;
    OffThread<Opened> done = co_await future;
    if (!self || generation != m_generation)
        co_return;
    // readNow() may have applied the result while this coroutine was waiting; applying it twice
    // would emit restored() twice.
    if (!m_openApplied)
        applyOpened(done);
    co_await readConversations(generation);
}

// Takes over what the store thread read. After a failure the default Opened is applied, so the
// members are set and waiters released in that case too.
void LocalStore::applyOpened(const OffThread<Opened> &done)
{
    m_openApplied = true;
    m_openRead = {};
    Opened opened;
    if (done.failure) {
        try {
            std::rethrow_exception(done.failure);
        } catch (const std::exception &e) {
            debugLog(QStringLiteral("Local store open skipped: ") + QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } else if (done.value) {
        opened = *done.value;
    }
    // All members are set before settle() and restored(), since whoever reacts to either reads
    // them.
    m_usable = opened.ok;
    m_filePath = opened.file;
    m_storedDashboard = opened.dashboard;
    // The stored dashboard counts as already kept, so keeping an equal one writes nothing.
    m_keptDashboard = opened.dashboard;
    m_storedPreviews = opened.previews;
    settle(m_opened);
    if (m_storedDashboard || !m_storedPreviews.isEmpty())
        emit restored();
}

// Blocks the calling thread until the opening read is done, for callers that cannot await. Gives
// false only while the read has not been handed to the store thread, as when the key is still
// being fetched: there is no future to wait on yet.
bool LocalStore::readNow()
{
    if (!m_account || !m_opened)
        return true; // nothing is opening
    if (m_openApplied || !m_openRead.isValid())
        return m_openApplied;
    m_openRead.waitForFinished();
    // result() returns a copy, so applyOpened() can empty m_openRead while using it. open() later
    // sees m_openApplied and skips its own call.
    applyOpened(m_openRead.result());
    return true;
}

// Runs after the dashboard and previews are applied, so ready() does not wait for the
// conversations; conversation() does.
QCoro::Task<void> LocalStore::readConversations(quint64 generation)
{
    QPointer<LocalStore> self(this);
    const std::shared_ptr<StoreDatabase> db = m_db;
    using Rows = QList<QPair<StoredConversation, qint64>>;
    std::function<Rows()> work = [db] {
        Rows rows;
        try {
            for (const StoreRow &row : db->readAll(StoreKind::Conversation))
                if (std::optional<StoredConversation> conversation = decodeConversation(row.payload))
                    rows.append({std::move(*conversation), row.used});
        } catch (const StoreBroken &) {
            rows.clear();
        }
        return rows;
    };
    QFuture<OffThread<Rows>> future = m_thread->run<Rows>(std::move(work));
    OffThread<Rows> done = co_await future;
    // Nothing to settle here: forget() or the destructor has already released the waiters of that
    // generation.
    if (!self || generation != m_generation)
        co_return;
    Rows rows;
    try {
        rows = done.take();
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("Local store read skipped: ") + QString::fromUtf8(e.what()));
    }
    for (const auto &[conversation, used] : std::as_const(rows)) {
        // What this session kept meanwhile is newer.
        if (m_conversations.contains(conversation.key))
            continue;
        m_conversations.insert(conversation.key, conversation);
        // The use time from disk is kept, so the order of eviction carries over from the last
        // session.
        m_conversationUse.insert(conversation.key, used);
    }
    settle(m_conversationsRead);
}

// Returns once opening has ended, whether it succeeded or not, and at once when nothing is
// opening.
QCoro::Task<void> LocalStore::ready()
{
    co_await waitFor(m_opened);
}

// Answers from memory alone. The generation is taken before the wait, so a request made under one
// account gets nothing if another has taken its place.
QCoro::Task<std::optional<StoredConversation>> LocalStore::conversation(QString key)
{
    QPointer<LocalStore> self(this);
    const quint64 generation = m_generation;
    co_await waitFor(m_conversationsRead);
    if (!self || generation != m_generation || !isOpen())
        co_return std::nullopt;
    const auto it = m_conversations.constFind(key);
    if (it == m_conversations.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<std::optional<QByteArray>> LocalStore::picture(QString url)
{
    QPointer<LocalStore> self(this);
    co_await waitFor(m_opened);
    if (!self || !isOpen() || url.isEmpty())
        co_return std::nullopt;
    const quint64 generation = m_generation;
    const std::shared_ptr<StoreDatabase> db = m_db;
    const QByteArray name = url.toUtf8();
    std::function<std::optional<QByteArray>()> work = [db, name]() -> std::optional<QByteArray> {
        try {
            const std::optional<StoreRow> row = db->read(StoreKind::Picture, name);
            if (!row)
                return std::nullopt;
            // Reading counts as use, which keeps the row's use time current for eviction.
            db->touch(StoreKind::Picture, name, now());
            return row->payload;
        } catch (const StoreBroken &) {
            return std::nullopt;
        }
    };
    QFuture<OffThread<std::optional<QByteArray>>> future = m_thread->run<std::optional<QByteArray>>(std::move(work));
    OffThread<std::optional<QByteArray>> done = co_await future;
    // The failure is tested before take(), so a failed job gives an empty answer to the caller.
    if (!self || generation != m_generation || done.failure)
        co_return std::nullopt;
    co_return done.take();
}

void LocalStore::keepDashboard(const ChatDashboard &dashboard)
{
    if (!m_account || m_keptDashboard == dashboard)
        return;
    m_keptDashboard = dashboard;
    queue(QStringLiteral("d"), [dashboard](StoreDatabase &db) {
        db.write(StoreKind::Dashboard, dashboardName, encodeDashboard(dashboard), now());
    });
}

void LocalStore::keepPreview(const StoredPreview &preview)
{
    if (!m_account || preview.key.isEmpty())
        return;
    // The prefix keeps kinds apart: a preview and a conversation that both have the key 42 wait as
    // "p/42" and "c/42" and do not replace each other.
    queue(QStringLiteral("p/") + preview.key, [preview](StoreDatabase &db) {
        db.write(StoreKind::Preview, preview.key.toUtf8(), encodePreview(preview), now());
    });
}

void LocalStore::keepConversation(StoredConversation conversation)
{
    if (!m_account || conversation.key.isEmpty())
        return;
    // If the limit were 50, a conversation of 53 messages would lose its first three, and
    // nextBeforeId would be the id of the fourth.
    const qsizetype extra = conversation.messages.size() - messagesPerConversation;
    if (extra > 0) {
        conversation.messages.remove(0, extra);
        // "Daha eski" goes on from the oldest message kept.
        conversation.hasMore = true;
        conversation.nextBeforeId = conversation.messages.first().id();
    }
    const QString key = conversation.key;
    m_conversations.insert(key, conversation);
    m_conversationUse.insert(key, now());
    // The same bound in memory as on disk.
    while (m_conversations.size() > conversationLimit) {
        // Relies on both maps holding the same keys. With use times 100, 300 and 200, the entry at
        // 100 goes.
        const auto oldest = std::min_element(m_conversationUse.cbegin(), m_conversationUse.cend());
        // This removal comes first because `oldest` points into m_conversationUse and is invalid
        // after the next line.
        m_conversations.remove(oldest.key());
        m_conversationUse.remove(oldest.key());
    }
    queue(QStringLiteral("c/") + key, [conversation](StoreDatabase &db) {
        db.write(StoreKind::Conversation, conversation.key.toUtf8(), encodeConversation(conversation), now());
    });
}

void LocalStore::touchConversation(const QString &key)
{
    if (!m_account || key.isEmpty())
        return;
    // Only for a conversation held in memory; a use time without its conversation would upset the
    // eviction in keepConversation().
    if (m_conversationUse.contains(key))
        m_conversationUse.insert(key, now());
    // Has a slot of its own: under "c/" the touch would replace a waiting write of the same
    // conversation and lose its messages.
    queue(QStringLiteral("t/") + key,
          [key](StoreDatabase &db) { db.touch(StoreKind::Conversation, key.toUtf8(), now()); });
}

// With a size limit of 80 MB, a picture of more than 10 MB is not kept.
void LocalStore::keepPicture(const QString &url, const QByteArray &bytes)
{
    // One picture never takes more than a small part of the room.
    if (!m_account || url.isEmpty() || bytes.isEmpty() || bytes.size() > m_sizeLimit / 8)
        return;
    queue(QStringLiteral("i/") + url,
          [url, bytes](StoreDatabase &db) { db.write(StoreKind::Picture, url.toUtf8(), bytes, now()); });
}

void LocalStore::queue(const QString &slot, Write write)
{
    // The latest write of a slot wins: a burst of reloads writes the dashboard once.
    if (!m_pending.contains(slot))
        m_pendingOrder.append(slot);
    // A replaced write keeps the slot's first place: queueing d, p/1, d runs d with its second
    // content, then p/1.
    m_pending.insert(slot, std::move(write));
    if (m_flushing)
        return;
    // Set now rather than in flushLoop(), so further calls this turn schedule no second loop and
    // flushed() already sees the work.
    m_flushing = true;
    // On the next turn, so what this turn changes goes in one transaction.
    QMetaObject::invokeMethod(
        this, [this] { ignoreFuture(flushLoop(), QStringLiteral("Local store write skipped")); }, Qt::QueuedConnection);
}

// Writes batch after batch until no slot is waiting. Slots are emptied before the wait, so a write
// queued meanwhile lands in the next round.
QCoro::Task<void> LocalStore::flushLoop()
{
    QPointer<LocalStore> self(this);
    while (!m_pending.isEmpty()) {
        QList<Write> batch;
        for (const QString &slot : std::as_const(m_pendingOrder))
            batch.append(m_pending.value(slot));
        m_pending.clear();
        m_pendingOrder.clear();
        const std::shared_ptr<StoreDatabase> db = m_db;
        const qint64 limit = m_sizeLimit;
        std::function<bool()> work = [db, batch, limit] {
            if (!db->isOpen() || !db->begin())
                return false;
            try {
                for (const Write &write : batch)
                    write(*db);
                // Evicting inside the same transaction means the new rows and the removals they
                // cause are committed together.
                db->evict(conversationLimit, previewLimit, limit);
            } catch (const StoreBroken &) {
                return false;
            }
            return db->commit();
        };
        QFuture<OffThread<bool>> future = m_thread->run<bool>(std::move(work));
        co_await future;
        if (!self)
            co_return;
    }
    // No wait lies between the last test of m_pending and this line, so no queue() call can slip
    // in and be left without a loop.
    m_flushing = false;
    settle(m_flushDone);
}

QCoro::Task<void> LocalStore::flushed()
{
    QPointer<LocalStore> self(this);
    // A loop, because new writes may have started another flush by the time this resumes. Several
    // callers share one outcome.
    while (self && m_flushing) {
        if (!m_flushDone)
            m_flushDone = std::make_shared<detail::SharedOutcome<bool>>();
        co_await waitFor(m_flushDone);
    }
    if (!self)
        co_return;
    // Opening and dropping were asked for before this: they are done once it is.
    std::function<bool()> nothing = [] { return true; };
    // An empty job used as a marker: it relies on the store thread running jobs in the order they
    // were asked for.
    QFuture<OffThread<bool>> future = m_thread->run<bool>(std::move(nothing));
    co_await future;
}

} // namespace velkari
