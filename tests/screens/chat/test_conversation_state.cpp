// The conversation flows shared by both chat pages, as Ada against the
// development server: loading, the hub reload and read receipts, paging back,
// sending and deleting; and, with a page source the test answers by hand, how
// overlapping loads, sends and deletes are reconciled.
#include "chat_fixture.h"
#include "direct_chat_page_state.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

// Opened by the test to let one hand-fed fetch answer.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Carries no data: the answer is put into the Fetch first, and this signal just lets the
    // waiting coroutine go on and read it.
    void opened();
};

namespace {

struct DirectRig {
    ChatFixture f;
    std::unique_ptr<DirectChatPageState> page;

    void open()
    {
        page = std::make_unique<DirectChatPageState>();
        page->setController(f.controller.get());
        page->setPrompts(&f.prompts);
        page->setPartner(ChatFixture::partnerOf(f.bora));
        page->componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(page->hasThread() && !page->loading(), 10000);
    }
    QStringList contents() const
    {
        QStringList out;
        for (const ChatMessage &m : page->messages()->items())
            out.append(m.content().value_or(QString()));
        return out;
    }
    int receipts() const { return f.requests(receiptRequest()); }
    QString receiptRequest() const { return QStringLiteral("POST /api/mobile/chats/direct/%1/read").arg(f.bora.code); }
    // Bora's row badge on the controller's dashboard (-1 without a row).
    qint64 badge() const
    {
        const ChatDashboard dashboard = f.controller->dashboard();
        for (const AppUser &contact : dashboard.contacts())
            if (contact.velkariCode() == f.bora.code)
                return contact.unread();
        return -1;
    }
    // What the client shows (the row, "Okunmamış" and the tray read the
    // dashboard's total) equals what the server counts.
    bool badgesMatchTheServer()
    {
        const qint64 server = f.unreadFromBora();
        return badge() == server && f.controller->dashboard().unreadTotal() == server;
    }
};

// Without a sender the message counts as incoming, since the default id is not meant to be Ada's.
// The time is the same for all of them, so what tells these messages apart is the id.
ChatMessage message(qint64 id, const QString &text, qint64 senderId = 999999)
{
    return ChatMessage::fromJson(QJsonObject{{QStringLiteral("id"), id},
                                             {QStringLiteral("content"), text},
                                             {QStringLiteral("senderId"), senderId},
                                             {QStringLiteral("sentAt"), QStringLiteral("2026-03-01T10:00:00Z")}});
}

// A page whose server is the test: every fetch waits until the test answers it.
class HandFedConversation : public ConversationState {
public:
    // One request to the pretend server, shared by the test's list and the suspended fetchPage().
    // The test fills the page, then the coroutine returns it.
    struct Fetch {
        std::optional<qint64> beforeId;
        // A QPointer because the gate is deleted once its fetch has been answered, while the Fetch
        // itself stays in the list.
        QPointer<Gate> gate;
        ConversationPage page;
        bool answered = false;
    };

    // In the order they were asked for, and not shortened when answered, so an index stays tied to
    // its request. Index 0 is the load that starts in the constructor; a test's own loads begin at
    // 1.
    QList<std::shared_ptr<Fetch>> fetches;
    QList<qint64> receipts;
    // Ids for sent messages count up from here: the first send gives 1000, the second 1001. They
    // lie above the ids the tests feed by hand, as a newer message's id would.
    qint64 nextSentId = 1000;

    // The unread count is set before componentComplete(), which starts the first fetch. When the
    // constructor returns, fetch 0 is already waiting for its answer.
    explicit HandFedConversation(VelkariController *controller, qint64 unread = 0)
        : m_unread(unread)
    {
        setController(controller);
        componentComplete();
    }
    // Closes while this class is still whole. Once the base destructor runs, virtual calls no
    // longer reach the overrides below.
    ~HandFedConversation() override { close(); }

    // Answers the fetch with that number, in whatever order the test likes; this is how
    // overlapping loads are made. The fetch must have been asked for already, and the page has to
    // be complete before the signal, because the coroutine may read it while the signal is being
    // emitted.
    void answer(int index, QList<ChatMessage> messages, bool hasMore = false, std::optional<qint64> next = {})
    {
        auto fetch = fetches.at(index);
        fetch->page.messages = std::move(messages);
        fetch->page.hasMore = hasMore;
        fetch->page.nextBeforeId = next;
        fetch->answered = true;
        emit fetch->gate->opened();
    }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const ChatMessage &m : messages()->items())
            out.append(m.id());
        return out;
    }

protected:
    // Adds itself to the list before it waits, so the test finds the new fetch as soon as load()
    // or loadOlder() has been called, with the beforeId it was given.
    QCoro::Task<ConversationPage> fetchPage(std::optional<qint64> beforeId) override
    {
        auto fetch = std::make_shared<Fetch>();
        fetch->beforeId = beforeId;
        fetch->gate = new Gate;
        fetches.append(fetch);
        Gate *gate = fetch->gate;
        co_await qCoro(gate, &Gate::opened);
        // Not a plain delete: the coroutine may have been resumed from inside this gate's own
        // signal.
        gate->deleteLater();
        co_return fetch->page;
    }
    // Answers without waiting, so a send can start and finish while a reload is still held at its
    // gate.
    QCoro::Task<ChatMessage> postMessage(std::optional<UploadFile>, QString text,
                                         std::shared_ptr<RequestControl>) override
    {
        co_return message(nextSentId++, text, 1);
    }
    // Notes the id and reports success. The list therefore shows which receipts were sent, and in
    // which order.
    QCoro::Task<ApiResult<void>> postReadReceipt(qint64 id) override
    {
        receipts.append(id);
        co_return ApiResult<void>{};
    }
    QCoro::Task<void> deleteOnServer(qint64) override { co_return; }
    QString receiptLabel() const override { return QStringLiteral("Test receipt skipped"); }
    // No hub change concerns this page, so a message on the real server cannot cause a reload and
    // shift the fetch numbers a test relies on.
    bool concerns(const RealtimeMessageChange &) const override { return false; }
    void registerOpen() override {}
    void unregisterOpen() override {}
    void applyThread(const QVariant &) override {}
    bool hasTarget() const override { return true; }
    QString draftKey() const override { return QStringLiteral("hand-fed"); }
    // Gives the same count however often it is asked. A separator that stays in place does so
    // because of the page's own logic, not because this number fell.
    qint64 unreadNow() const override { return m_unread; }

private:
    qint64 m_unread;
};

// The page's messages as ids, incoming ones plain and own ones negative.
QList<ChatMessage> story(const QList<qint64> &ids, qint64 me)
{
    // For example, {1, -3} gives message 1 from somebody else and message 3 from me. The sign is
    // used for the sender and does not reach the id.
    QList<ChatMessage> out;
    for (const qint64 id : ids)
        out.append(id < 0 ? message(-id, "mine", me) : message(id, "theirs"));
    return out;
}

// The ids of the rows whose separator role is set.
QList<qint64> separatorRows(const ChatMessageModel &model)
{
    // Asks the rows through data(), as a view would, instead of trusting unreadSeparatorId(). A
    // second marked row would show up here.
    QList<qint64> out;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row), ChatMessageModel::UnreadSeparatorRole).toBool())
            out.append(model.idAt(row));
    return out;
}

} // namespace

class ConversationStateTest : public QObject {
    Q_OBJECT
private slots:
    void openPageMarksReadAndFollowsTheHub()
    {
        DirectRig rig;
        // Sent before the page opens, so that three messages are waiting unread and the first load
        // has something to mark as read.
        for (const QString &text : {QStringLiteral("bir"), QStringLiteral("iki"), QStringLiteral("üç")})
            rig.f.boraSays(text);
        QCOMPARE(rig.f.unreadFromBora(), qint64(3));
        rig.open();
        QCOMPARE(rig.contents(), (QStringList{"bir", "iki", "üç"}));
        QCOMPARE(rig.f.controller->activeDirectCode(), std::optional<QString>(rig.f.bora.code));
        QTRY_COMPARE_WITH_TIMEOUT(rig.f.unreadFromBora(), qint64(0), 10000);
        // One receipt covers the three messages; it is not sent once per message.
        QCOMPARE(rig.receipts(), 1);

        QAbstractItemModelTester tester(rig.page->messages());
        // The spies start after the first load, so they see only what the hub reload and the
        // explicit reload below do to the rows.
        QSignalSpy resets(rig.page->messages(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(rig.page->messages(), &QAbstractItemModel::dataChanged);
        rig.f.boraSays(QStringLiteral("dört"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.page->messages()->count(), 4, 10000);
        QCOMPARE(rig.contents().last(), QStringLiteral("dört"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.receipts(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.f.unreadFromBora(), qint64(0), 10000);

        // A reload that finds nothing newer sends no receipt and touches no row.
        run(rig.page->load(true));
        QCOMPARE(rig.receipts(), 2);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changed.size(), 0);

        // Destroying the page must also tell the controller that no direct chat is open any more.
        rig.page.reset();
        QCOMPARE(rig.f.controller->activeDirectCode(), std::nullopt);
    }

    // Open, read, go back: the badges follow the receipt, also when the
    // dashboard load a hub change started counted the message before it.
    void badgesFollowTheReadReceipt_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("open, read, back") << QStringLiteral("open");
        QTest::newRow("message while open") << QStringLiteral("while open");
        QTest::newRow("burst while open") << QStringLiteral("burst");
    }

    void badgesFollowTheReadReceipt()
    {
        QFETCH(QString, when);
        DirectRig rig;
        for (const QString &text : {QStringLiteral("bir"), QStringLiteral("iki")})
            rig.f.boraSays(text);
        QTRY_COMPARE_WITH_TIMEOUT(rig.badge(), qint64(2), 10000);
        if (when == QLatin1String("open")) {
            rig.open();
            QTRY_COMPARE_WITH_TIMEOUT(rig.f.unreadFromBora(), qint64(0), 10000);
            rig.page.reset();
        } else {
            rig.open();
            QTRY_COMPARE_WITH_TIMEOUT(rig.f.unreadFromBora(), qint64(0), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(rig.badge(), qint64(0), 10000);
            // The receipt waits until the dashboard load the hub change starts has
            // counted the new messages as unread.
            rig.f.proxy->holdMatching(rig.receiptRequest());
            const int messages = when == QLatin1String("burst") ? 40 : 1;
            for (int i = 0; i < messages; ++i)
                rig.f.boraSays(QStringLiteral("yeni %1").arg(i));
            QTRY_COMPARE_WITH_TIMEOUT(rig.badge(), qint64(messages), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(rig.page->messages()->count(), 2 + messages, 20000);
            rig.f.proxy->release();
            QTRY_COMPARE_WITH_TIMEOUT(rig.f.unreadFromBora(), qint64(0), 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.badgesMatchTheServer(), 10000);
        QCOMPARE(rig.badge(), qint64(0));
    }

    // A receipt the server never got is not taken as sent: the next load sends it again.
    void failedReceiptIsSentAgain()
    {
        DirectRig rig;
        rig.f.boraSays(QStringLiteral("bir"));
        const QString receipt = rig.receiptRequest();
        CountingProxy *proxy = rig.f.proxy.get();
        bool down = false;
        proxy->onRequest = [proxy, receipt, &down](const QString &request) {
            if (!down && request.startsWith(receipt)) {
                down = true;
                proxy->shutDown();
            }
        };
        rig.open();
        QTRY_COMPARE_WITH_TIMEOUT(rig.receipts(), 1, 10000);
        QVERIFY(proxy->reopen());
        proxy->onRequest = nullptr;
        QCOMPARE(rig.f.unreadFromBora(), qint64(1));
        run(rig.page->load(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig.receipts(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.f.unreadFromBora(), qint64(0), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.badgesMatchTheServer(), 10000);
    }

    // Messages that came while the hub was away show on the open page once it is back.
    void hubGapMessagesAppearOnTheOpenPage()
    {
        DirectRig rig;
        rig.f.realtime->setRetryInterval(std::chrono::milliseconds(200));
        rig.f.boraSays(QStringLiteral("önce"));
        rig.open();
        QCOMPARE(rig.contents(), QStringList{QStringLiteral("önce")});
        rig.f.proxy->shutDown();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.f.realtime->connected(), 10000);
        rig.f.boraSays(QStringLiteral("ara 1"));
        rig.f.boraSays(QStringLiteral("ara 2"));
        QVERIFY(rig.f.proxy->reopen());
        QTRY_VERIFY_WITH_TIMEOUT(rig.f.realtime->connected(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.contents(), (QStringList{"önce", "ara 1", "ara 2"}), 10000);
    }

    // A first load that failed is no empty chat: the page says why until a load succeeds.
    void failedFirstLoadShowsTheRetry()
    {
        DirectRig rig;
        rig.f.boraSays(QStringLiteral("merhaba"));
        rig.f.proxy->shutDown();
        rig.page = std::make_unique<DirectChatPageState>();
        rig.page->setController(rig.f.controller.get());
        rig.page->setPrompts(&rig.f.prompts);
        rig.page->setPartner(ChatFixture::partnerOf(rig.f.bora));
        rig.page->componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page->loadError().isEmpty(), 10000);
        QVERIFY(!rig.page->hasThread());
        QCOMPARE(rig.page->messages()->count(), 0);
        QVERIFY(rig.f.prompts.snacks.isEmpty()); // said on the page, not in a snack as well

        QVERIFY(rig.f.proxy->reopen());
        rig.page->retry();
        QTRY_VERIFY_WITH_TIMEOUT(rig.page->hasThread() && !rig.page->loading(), 10000);
        QCOMPARE(rig.page->loadError(), QString());
        QCOMPARE(rig.contents(), QStringList{QStringLiteral("merhaba")});
    }

    // Paged back 100 rows, then a new message: the 100 stay where they were.
    void pagingBackThenAHubChangeKeepsTheOlderRows()
    {
        DirectRig rig;
        QSignalSpy hubChanges(rig.f.controller.get(), &VelkariController::realtimeChanges);
        for (int i = 1; i <= 150; ++i)
            rig.f.boraSays(QStringLiteral("m%1").arg(i));
        // Each message also reaches the page as a hub change, which reloads the
        // newest page: paging back must come after the last of them.
        QTRY_COMPARE_WITH_TIMEOUT(hubChanges.size(), 150, 30000);
        rig.open();
        QCOMPARE(rig.page->messages()->count(), 50);
        QCOMPARE(rig.contents().first(), QStringLiteral("m101"));
        QVERIFY(rig.page->canLoadMore());

        QAbstractItemModelTester tester(rig.page->messages());
        QSignalSpy inserted(rig.page->messages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rig.page->messages(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(rig.page->messages(), &QAbstractItemModel::modelReset);
        run(rig.page->loadOlder());
        QCOMPARE(rig.page->messages()->count(), 100);
        QCOMPARE(rig.contents().first(), QStringLiteral("m51"));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 49);
        run(rig.page->loadOlder());
        QCOMPARE(rig.page->messages()->count(), 150);
        QCOMPARE(rig.contents().first(), QStringLiteral("m1"));
        QCOMPARE(rig.contents().at(100), QStringLiteral("m101"));
        QCOMPARE(resets.size(), 0);
        QVERIFY(!rig.page->canLoadMore());

        inserted.clear();
        rig.f.boraSays(QStringLiteral("son"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.contents().last(), QStringLiteral("son"), 10000);
        QCOMPARE(rig.page->messages()->count(), 151);
        QCOMPARE(rig.contents().first(), QStringLiteral("m1"));
        QCOMPARE(rig.contents().at(100), QStringLiteral("m101"));
        // Only the new row came, at the end: nothing above the reader moved.
        QCOMPARE(removed.size(), 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 150);
        QVERIFY(!rig.page->canLoadMore());
    }

    void sendAndDeleteOwnMessages()
    {
        DirectRig rig;
        const ChatMessage theirs = rig.f.boraSays(QStringLiteral("selam"));
        rig.open();
        QVERIFY(run(rig.page->send(QStringLiteral("merhaba"), std::nullopt)));
        QCOMPARE(rig.contents(), (QStringList{"selam", "merhaba"}));
        // The id comes from the server's answer to the send; the delete below needs it.
        const qint64 own = rig.page->messages()->at(1).id();
        QCOMPARE(rig.page->messages()->at(1).senderId(), rig.f.ada.id);

        // The server refuses an empty message: nothing changes but the snack.
        QVERIFY(!run(rig.page->send(QString(), std::nullopt)));
        QVERIFY(rig.f.prompts.lastSnack().isError);
        QCOMPARE(rig.page->messages()->count(), 2);

        run(rig.page->remove(own));
        QCOMPARE(rig.contents(), QStringList{"selam"});
        // Only the sender may delete: Bora's message stays, with the server's reason.
        rig.f.prompts.snacks.clear();
        run(rig.page->remove(theirs.id()));
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QVERIFY(rig.f.prompts.lastSnack().isError);
        QCOMPARE(rig.contents(), QStringList{"selam"});
        // Loads once more from the server, which must agree: the own message is gone there too,
        // and Bora's is still present.
        run(rig.page->load(false));
        QCOMPARE(rig.contents(), QStringList{"selam"});
    }

    void overlappingWorkIsReconciled_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QList<qint64>>("expected");
        // A reload that started before a send and ends after it keeps the sent message.
        QTest::newRow("send during reload") << "send" << QList<qint64>{1, 2, 1000};
        // ... and one that started before a delete does not bring the message back.
        QTest::newRow("delete during reload") << "delete" << QList<qint64>{1};
        // Two reloads: the one started later wins, whichever answers last.
        QTest::newRow("older reload answers last") << "two reloads" << QList<qint64>{1, 2, 3};
        // A reload that lands first holds the sent message: it is shown once.
        QTest::newRow("reload lands before the send's answer") << "duplicate" << QList<qint64>{1, 2, 1000};
    }
    void overlappingWorkIsReconciled()
    {
        QFETCH(QString, story);
        QFETCH(QList<qint64>, expected);
        ChatFixture f;
        HandFedConversation page(f.controller.get());
        // The load begun by the constructor is fetch 0. Once it is answered, each case starts from
        // the messages 1 and 2, and its next fetch is number 1.
        QCOMPARE(page.fetches.size(), 1);
        page.answer(0, {message(1, "a"), message(2, "b")});
        QTRY_COMPARE(page.ids(), (QList<qint64>{1, 2}));

        if (story == QLatin1String("send")) {
            // Left waiting on purpose. The send ends with message 1000 while this reload is open,
            // and the page it then receives does not know that message.
            auto reload = page.load(true);
            QVERIFY(run(page.send(QStringLiteral("c"), std::nullopt)));
            page.answer(1, {message(1, "a"), message(2, "b")});
            run(std::move(reload));
        } else if (story == QLatin1String("delete")) {
            auto reload = page.load(true);
            run(page.remove(2));
            // The page was put together before the delete and still lists message 2. The list must
            // not take it back.
            page.answer(1, {message(1, "a"), message(2, "b")});
            run(std::move(reload));
        } else if (story == QLatin1String("two reloads")) {
            auto first = page.load(true);
            auto second = page.load(true);
            // Fetch 2, the later reload, is answered first and brings 1, 2 and 3. The answer to
            // fetch 1 then holds just message 1 and must not replace them.
            page.answer(2, {message(1, "a"), message(2, "b"), message(3, "c")});
            run(std::move(second));
            page.answer(1, {message(1, "a")});
            run(std::move(first));
        } else if (story == QLatin1String("duplicate")) {
            auto reload = page.load(true);
            // Id 1000 is the one the next send will be given. The reload shows the message first,
            // and the send's answer must recognise it instead of adding a second row.
            page.answer(1, {message(1, "a"), message(2, "b"), message(1000, "c", 1)});
            run(std::move(reload));
            QVERIFY(run(page.send(QStringLiteral("c"), std::nullopt)));
        }
        QCOMPARE(page.ids(), expected);
    }

    // "Daha eski" held while two newest pages land still lands above the list;
    // only a list replaced as a whole (a gap above it) drops it.
    void heldOlderPageLandsAcrossReloads()
    {
        ChatFixture f;
        HandFedConversation page(f.controller.get());
        page.answer(0, {message(51, "a"), message(52, "b")}, true, 51);
        QTRY_VERIFY(page.canLoadMore());

        auto older = page.loadOlder();
        QCOMPARE(page.fetches.last()->beforeId, std::optional<qint64>(51));
        auto reload = page.load(true);
        page.answer(2, {message(52, "b"), message(53, "c")}, true, 52);
        run(std::move(reload));
        QCOMPARE(page.ids(), (QList<qint64>{51, 52, 53}));
        reload = page.load(true);
        page.answer(3, {message(52, "b"), message(53, "c"), message(54, "d")}, true, 52);
        run(std::move(reload));
        QCOMPARE(page.ids(), (QList<qint64>{51, 52, 53, 54}));
        page.answer(1, {message(49, "x"), message(50, "y"), message(51, "a")}, true, 49);
        run(std::move(older));
        QCOMPARE(page.ids(), (QList<qint64>{49, 50, 51, 52, 53, 54}));
        QVERIFY(page.canLoadMore());

        // More arrived than a page holds: the list is replaced, and the older
        // page asked for before would leave a gap.
        older = page.loadOlder();
        QCOMPARE(page.fetches.last()->beforeId, std::optional<qint64>(49));
        reload = page.load(true);
        page.answer(5, {message(90, "p"), message(91, "q")}, true, 90);
        run(std::move(reload));
        QCOMPARE(page.ids(), (QList<qint64>{90, 91}));
        page.answer(4, {message(47, "v"), message(48, "w")}, false, {});
        run(std::move(older));
        QCOMPARE(page.ids(), (QList<qint64>{90, 91}));
        QVERIFY(page.canLoadMore());
    }

    void unreadSeparatorGoesAboveTheFirstUnread_data()
    {
        // The expected place is found by counting incoming messages from the newest back. With 3
        // unread in 1 to 5 these are 5, 4 and 3, so the separator goes above 3.
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QList<qint64>>("page"); // negative: own message
        QTest::addColumn<qint64>("expected"); // 0: no separator
        QTest::newRow("nothing unread") << qint64(0) << QList<qint64>{1, 2, 3} << qint64(0);
        QTest::newRow("three unread") << qint64(3) << QList<qint64>{1, 2, 3, 4, 5} << qint64(3);
        QTest::newRow("one unread") << qint64(1) << QList<qint64>{1, 2, 3} << qint64(3);
        // Own messages between them do not count.
        QTest::newRow("own messages between") << qint64(3) << QList<qint64>{1, 2, -3, 4, -5, 6, -7} << qint64(2);
        // The first unread is older than the page: above the oldest loaded message.
        QTest::newRow("more unread than loaded") << qint64(10) << QList<qint64>{-4, 5, 6} << qint64(4);
        QTest::newRow("exactly the loaded incoming") << qint64(2) << QList<qint64>{-4, 5, 6} << qint64(5);
        QTest::newRow("empty page") << qint64(4) << QList<qint64>{} << qint64(0);
    }
    void unreadSeparatorGoesAboveTheFirstUnread()
    {
        QFETCH(qint64, unread);
        QFETCH(QList<qint64>, page);
        QFETCH(qint64, expected);
        ChatFixture f;
        HandFedConversation conversation(f.controller.get(), unread);
        QAbstractItemModelTester tester(conversation.messages());
        conversation.answer(0, story(page, f.ada.id));
        QTRY_COMPARE(conversation.messages()->count(), int(page.size()));
        QCOMPARE(conversation.messages()->unreadSeparatorId(), expected);
        // Checks the row role as well as the stored id. An expected 0 becomes an empty list: no
        // row may be marked.
        QCOMPARE(separatorRows(*conversation.messages()), expected ? QList<qint64>{expected} : QList<qint64>{});
    }

    void unreadSeparatorStaysWhereItWasPut()
    {
        ChatFixture f;
        const qint64 me = f.ada.id;
        HandFedConversation page(f.controller.get(), 2);
        ChatMessageModel *model = page.messages();
        QAbstractItemModelTester tester(model);
        QSignalSpy separatorChanges(model, &ChatMessageModel::unreadSeparatorIdChanged);
        page.answer(0, story({11, 12, 13, 14}, me), true, 11);
        QTRY_COMPARE(model->unreadSeparatorId(), qint64(13));
        QCOMPARE(separatorChanges.size(), 1);

        // New messages, incoming and own, then a newest page that holds them.
        QVERIFY(run(page.send(QStringLiteral("yeni"), std::nullopt)));
        auto reload = page.load(true);
        page.answer(1, story({12, 13, 14, 15, 16, 1000}, me), true, 12);
        run(std::move(reload));
        QCOMPARE(page.ids(), (QList<qint64>{11, 12, 13, 14, 15, 16, 1000}));
        // "Daha eski" above it.
        auto older = page.loadOlder();
        page.answer(2, story({10}, me));
        run(std::move(older));
        QCOMPARE(page.ids().first(), qint64(10));

        QCOMPARE(model->unreadSeparatorId(), qint64(13));
        QCOMPARE(separatorRows(*model), QList<qint64>{13});
        QCOMPARE(separatorChanges.size(), 1);
    }

    void receiptOnlyWhenTheLargestIncomingIdGrows()
    {
        ChatFixture f;
        const qint64 me = f.ada.id;
        HandFedConversation page(f.controller.get());
        // Incoming 10, 42, 17 and own 50, 60: the receipt names 42.
        page.answer(0,
                    {message(10, "a"), message(17, "b"), message(42, "c"), message(50, "d", me), message(60, "e", me)});
        QTRY_COMPARE(page.receipts, QList<qint64>{42});
        // Both reloads bring the new own message 61, but the largest incoming id is still 42, so
        // neither may send a receipt.
        for (int i = 0; i < 2; ++i) {
            auto reload = page.load(true);
            page.answer(page.fetches.size() - 1, {message(42, "c"), message(60, "e", me), message(61, "f", me)});
            run(std::move(reload));
        }
        QCOMPARE(page.receipts, QList<qint64>{42});
        auto reload = page.load(true);
        // Message 70 is incoming and larger than 42, so exactly one more receipt follows, naming
        // 70.
        page.answer(page.fetches.size() - 1, {message(42, "c"), message(70, "g")});
        run(std::move(reload));
        QCOMPARE(page.receipts, (QList<qint64>{42, 70}));
    }
};

// Needs just a QCoreApplication: the tests drive state objects and models through the event loop
// and open no window.
QTEST_GUILESS_MAIN(ConversationStateTest)
#include "test_conversation_state.moc"
