#pragma once
// LocalStore: what the client last knew of the signed-in account, on disk
// and sealed, so a restarted client opens full and reads offline: the last
// dashboard, the row previews, the newest pages of the conversations opened
// most recently and the pictures already seen. It follows the API client's
// session: the signed-in account's store opens (any other account's goes),
// and it is deleted whenever the session ends. Without a keyring there is no
// store. Writes are coalesced and done on the store's own thread.
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "api/api_client.h"
#include "api/off_thread.h"
#include "api/shared_outcome.h"
#include "stored_records.h"

namespace velkari {

class StoreDatabase;
class StoreThread;

class LocalStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultSizeLimit = 200LL * 1024 * 1024;
    static constexpr int conversationLimit = 30;
    static constexpr int messagesPerConversation = 200;
    static constexpr int previewLimit = 20000;

    // `folder` holds this profile's store files and nothing else.
    LocalStore(VelkariApi *api, QString folder, QObject *parent = nullptr);
    ~LocalStore() override;

    // The profile's store folder in the user's data folder.
    static QString defaultFolder();

    // Waits until the signed-in account's store has been read (at once when
    // none is opening). Never throws.
    QCoro::Task<void> ready();
    // The same, blocking, for a start before its first frame: the read runs
    // beside the views' loading and is usually done by then. False when it has
    // not begun (the keyring still answers): wait for ready() instead.
    bool readNow();
    bool isOpen() const { return m_account.has_value() && m_usable; }
    // What was stored when the store opened: shown until the server answers.
    std::optional<ChatDashboard> storedDashboard() const { return m_storedDashboard; }
    QList<StoredPreview> storedPreviews() const { return m_storedPreviews; }
    // The stored conversation `key`; waits for the stored conversations to be read.
    QCoro::Task<std::optional<StoredConversation>> conversation(QString key);
    // A picture's bytes as last fetched, if kept.
    QCoro::Task<std::optional<QByteArray>> picture(QString url);

    void keepDashboard(const ChatDashboard &dashboard);
    void keepPreview(const StoredPreview &preview);
    // Keeps the newest messagesPerConversation of it.
    void keepConversation(StoredConversation conversation);
    // The conversation was opened: it is the last to go.
    void touchConversation(const QString &key);
    void keepPicture(const QString &url, const QByteArray &bytes);

    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    // Waits until every write asked for so far is on disk. Never throws.
    QCoro::Task<void> flushed();
    // The file of the account open now ("" when none), for tests.
    QString filePath() const { return m_filePath; }

signals:
    // The stored dashboard and previews of the account that opened are there to show.
    void restored();

private:
    using Write = std::function<void(StoreDatabase &)>;
    struct Opened {
        bool ok = false;
        QString file;
        std::optional<ChatDashboard> dashboard;
        QList<StoredPreview> previews;
    };
    void applyOpened(const OffThread<Opened> &done);
    void followSession();
    QCoro::Task<void> open(QString account, quint64 generation);
    QCoro::Task<void> readConversations(quint64 generation);
    void forget();
    void queue(const QString &slot, Write write);
    QCoro::Task<void> flushLoop();

    QPointer<VelkariApi> m_api;
    QString m_folder;
    std::unique_ptr<StoreThread> m_thread;
    std::shared_ptr<StoreDatabase> m_db; // used on the store's thread only

    std::optional<QString> m_account; // the account whose store is open or opening
    bool m_usable = false;
    quint64 m_generation = 0;
    bool m_noKeyringSaid = false;
    bool m_dropped = false; // the folder was emptied since the last open
    QString m_filePath;
    std::shared_ptr<detail::SharedOutcome<bool>> m_opened;
    QFuture<OffThread<Opened>> m_openRead; // of the open in progress
    bool m_openApplied = false;
    std::shared_ptr<detail::SharedOutcome<bool>> m_conversationsRead;

    std::optional<ChatDashboard> m_storedDashboard;
    QList<StoredPreview> m_storedPreviews;
    std::optional<ChatDashboard> m_keptDashboard;
    QHash<QString, StoredConversation> m_conversations;
    QHash<QString, qint64> m_conversationUse;

    QStringList m_pendingOrder;
    QHash<QString, Write> m_pending;
    bool m_flushing = false;
    std::shared_ptr<detail::SharedOutcome<bool>> m_flushDone;
    qint64 m_sizeLimit = defaultSizeLimit;
};

} // namespace velkari
