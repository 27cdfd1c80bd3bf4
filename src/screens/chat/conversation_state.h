#pragma once
// What the direct and the group chat page share: the messages on screen, the
// newest-page loads, "Daha eski", sending, deleting, read receipts and the
// silent reload on every real-time change of this conversation.
//
// Loads overlap (a hub change can arrive during a send or "Daha eski"), so
// each result is reconciled with what happened since it started:
// - newest-page loads are numbered; a result older than one already applied
//   is dropped;
// - ids deleted and messages sent while a load ran are applied on top of its
//   page, so a slow reload neither revives a deleted message nor hides a sent one;
// - a newest page replaces only the span it covers, so rows paged back to stay;
// - an older page lands above the oldest row unless the list was replaced as a
//   whole meanwhile, and messages already on screen are never added twice.
// A read receipt goes out only when the largest incoming id grew past the one
// the server took, so a server that answers a receipt with a change cannot
// start a reload loop; a failed receipt goes again with the next load.
// The unread count the dashboard held when the page opened puts the unread
// separator on the first page applied; later pages never move it.
// With a local store, the page opens on the newest messages kept there (at
// once, before the server answers, and offline), and what it shows is kept
// again after every change.
#include "chat_message_model.h"
#include "api/api_client.h"
#include "controller/composer_drafts.h"
#include "controller/controller_parts.h"
#include "realtime/realtime_records.h"
#include "prompts.h"
#include "screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

class Operation;

// One page of a conversation as the server gave it.
struct ConversationPage {
    QList<ChatMessage> messages;
    bool hasMore = false;
    std::optional<qint64> nextBeforeId;
    QVariant thread; // the page's DirectThread or GroupThread
};

class ConversationState : public velkari::ScreenState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(velkari::ChatMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool hasThread READ hasThread NOTIFY threadChanged)
    // "Daha eski" is offered: a page is loaded, the server has older ones and none is loading.
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY canLoadMoreChanged)
    // Why the first page could not be loaded ("" when it was, or is still loading):
    // the view shows it with "Yenile" rather than an empty chat.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    // Where the composer's draft of this conversation is kept ("" until the target is known).
    Q_PROPERTY(QString draftKey READ draftKey NOTIFY draftKeyChanged)

public:
    ~ConversationState() override;

    ChatMessageModel *messages() const { return m_messages; }
    bool loading() const { return m_visibleLoads > 0; }
    bool loadingMore() const { return m_loadingMore; }
    bool sending() const { return m_sending; }
    bool hasThread() const { return m_hasThread; }
    bool canLoadMore() const { return m_hasThread && m_hasMore && m_nextBeforeId && !m_loadingMore; }
    QString loadError() const { return m_loadError; }
    virtual QString draftKey() const = 0;

    // QML: the page registers itself and starts its first load once complete.
    void classBegin() override {}
    void componentComplete() override;

    // The page is on top again (a page opened above it was closed): it is the
    // open conversation once more.
    Q_INVOKABLE void activate();

    Q_INVOKABLE velkari::Operation *loadMore();
    // "Yenile" after a failed first load.
    Q_INVOKABLE void retry() { startLoad(false); }
    Q_INVOKABLE velkari::Operation *deleteMessage(qint64 messageId);
    // A long press on an own message: asks "Mesaj silinsin mi?" and deletes on yes.
    Q_INVOKABLE velkari::Operation *confirmDelete(qint64 messageId);
    // The file button: downloads the message's attachment and saves it where the user chooses.
    Q_INVOKABLE velkari::Operation *saveAttachment(qint64 messageId);

    // The flows. Each reports its own failure with a snack and never throws.
    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> loadOlder();
    // True when the server stored the message, also when the page closed
    // meanwhile. `control` follows the upload; aborting it is no failure: the
    // send ends with a neutral "Gönderim iptal edildi.".
    QCoro::Task<bool> send(QString text, std::optional<UploadFile> file, std::shared_ptr<RequestControl> control = {});
    QCoro::Task<void> remove(qint64 messageId);
    QCoro::Task<void> askAndRemove(qint64 messageId);
    QCoro::Task<void> saveAttachmentFlow(qint64 messageId);

signals:
    void loadingChanged();
    void loadingMoreChanged();
    void sendingChanged();
    void threadChanged();
    void canLoadMoreChanged();
    void loadErrorChanged();
    void draftKeyChanged();

protected:
    void controllerSet(ControllerParts *previous) override;
    explicit ConversationState(QObject *parent = nullptr);

    // The page's own requests.
    virtual QCoro::Task<ConversationPage> fetchPage(std::optional<qint64> beforeId) = 0;
    virtual QCoro::Task<ChatMessage> postMessage(std::optional<UploadFile> file, QString text,
                                                 std::shared_ptr<RequestControl> control)
        = 0;
    virtual QCoro::Task<ApiResult<void>> postReadReceipt(qint64 lastMessageId) = 0;
    virtual QString receiptLabel() const = 0;
    virtual QCoro::Task<void> deleteOnServer(qint64 messageId);
    // Whether a hub change belongs to this conversation.
    virtual bool concerns(const RealtimeMessageChange &change) const = 0;
    // The page becomes, or stops being, the conversation on screen.
    virtual void registerOpen() = 0;
    virtual void unregisterOpen() = 0;
    // Takes the thread of a page that was applied.
    virtual void applyThread(const QVariant &thread) = 0;
    // Whether the page has what it needs to talk to the server.
    virtual bool hasTarget() const = 0;
    // How many messages of this conversation are unread, as the controller's
    // dashboard (else the opener's record) holds it now.
    virtual qint64 unreadNow() const = 0;

    qint64 currentUserId() const;
    // Starts a full load (with progress bar) without waiting.
    void startLoad(bool silent);
    bool started() const { return m_started; }
    // Registers the page and starts the first load once the view is complete
    // and the controller and the target are known.
    void start();
    // Stops listening and gives up the open-conversation slot; subclasses
    // call it from their destructor (the hooks are theirs).
    void close();

private:
    struct Change {
        int mark = 0;
        bool deleted = false; // else sent
        qint64 id = 0;
        ChatMessage message; // the sent message
    };

    void setSending(bool sending);
    void setLoadingMore(bool loadingMore);
    void updateCanLoadMore();
    void setPaging(bool hasMore, std::optional<qint64> nextBeforeId);
    void setLoadError(const QString &text);
    // `page` with the sends and deletes done after `mark` applied on top.
    QList<ChatMessage> reconciled(QList<ChatMessage> page, int mark) const;
    void recordChange(Change change);
    void forgetChangesWhenIdle();
    void sendReceiptIfNewer(const QList<ChatMessage> &page);
    // Marked as sent only once the server took it; the dashboard then reloads.
    QCoro::Task<void> sendReceipt(qint64 lastMessageId);
    void placeUnreadSeparator(const QList<ChatMessage> &shown);
    // The rows on screen older than the newest page covers, to keep above it.
    QList<ChatMessage> olderThanPage(const ConversationPage &page) const;
    void onRealtimeChange(const RealtimeMessageChange &change);
    // The stored page first (until the server's lands), then the first load.
    QCoro::Task<void> showStoredThenLoad();
    void keepStored();

    ChatMessageModel *m_messages;
    QMetaObject::Connection m_realtime;
    QMetaObject::Connection m_hubBack;
    QString m_loadError;
    bool m_complete = false;
    bool m_started = false;

    int m_visibleLoads = 0;
    bool m_loadingMore = false;
    bool m_sending = false;
    bool m_hasThread = false;
    bool m_hasMore = false;
    std::optional<qint64> m_nextBeforeId;
    bool m_canLoadMore = false;
    QVariant m_lastThread; // of the last page applied, for the local store

    int m_newestStarted = 0; // number of the last newest-page load started
    int m_newestApplied = 0; // number of the newest-page load whose page is on screen
    int m_loadsRunning = 0;
    int m_changeMark = 0;
    QList<Change> m_changes; // sends and deletes while loads ran
    qint64 m_lastReceiptId = 0; // the largest id the server took a receipt for
    qint64 m_receiptSending = 0; // the id of the receipt on its way, 0 when none
    qint64 m_receiptWanted = 0; // a larger id seen meanwhile, sent when that one is back
    qint64 m_unreadAtOpen = 0;
    bool m_separatorPlaced = false;
};

} // namespace velkari
