// The dashboard page's flows against the development server: what a new
// account sees, answering the demo invitation, one answer per invitation at
// a time, and creating groups (with and without a photo, without a name,
// cancelled while the hub reconnects, refused by the server).
#include "dashboard_page_state.h"
#include "home_rig.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace velkari;
using namespace velkari::test;

namespace {

// Each text is a method and the start of a path, which the proxy uses both to count requests and
// to hold them. Accepting and declining share a path and differ only in the method, so they can be
// counted apart.
const QString kNegotiate = QStringLiteral("POST /hubs/chat/negotiate");
const QString kCreateGroup = QStringLiteral("POST /api/mobile/groups");
const QString kAnswerInvite = QStringLiteral("POST /api/mobile/invitations");
const QString kDeclineInvite = QStringLiteral("DELETE /api/mobile/invitations");

using DashboardRig = HomeRig<DashboardPageState>;

// Reduces the rows to their kind names, so that one comparison checks which rows there are and in
// what order.
QStringList kinds(DashboardRowModel &rows)
{
    QStringList out;
    for (const DashboardRow &row : rows.items())
        out << dashboardRowKindName(row.kind);
    return out;
}

// Returns null when no group has that name, which lets tests wait for a group to appear. The kind
// is checked first because row.group is dereferenced right after, and rows of other kinds need not
// hold a group.
const DashboardRow *findGroup(DashboardRowModel &rows, const QString &name)
{
    for (const DashboardRow &row : rows.items())
        if (row.kind == DashboardRow::Kind::Group && row.group->name() == name)
            return &row;
    return nullptr;
}

// Reads the id from the controller and not from the page's rows, so a test can check the rows
// against it. 0 stands for no invitation.
qint64 demoInvitationId(DashboardRig &rig)
{
    const auto invitations = rig.fx.controller->dashboard().invitations();
    return invitations.isEmpty() ? 0 : invitations.first().id();
}

} // namespace

// Each test builds its own rig, so snacks and request counts start from nothing. Flows are
// coroutines: run() drives one to its end, while a test that must look at the middle of a flow
// keeps the task and finishes it with runTask(). QTRY checks are used where a dashboard load may
// still follow the flow.
class DashboardPageTest : public QObject {
    Q_OBJECT
private slots:
    void newAccountShowsZerosAndEmptyStates()
    {
        DashboardRig rig;
        rig.signIn(rig.fx.createUser(QStringLiteral("Ada")));
        // Compared without waiting: the rows have to be complete as soon as signIn() has handed
        // the controller to the page.
        QCOMPARE(kinds(*rig.state.rows()),
                 (QStringList{"metrics", "contactsSection", "contactsEmpty", "groupsSection", "groupsEmpty"}));
        const DashboardRow &metrics = rig.state.rows()->at(0);
        QCOMPARE(metrics.unreadTotal, 0);
        QCOMPARE(metrics.contactCount, 0);
        QCOMPARE(metrics.groupCount, 0);
        QVERIFY(rig.prompts.snacks.isEmpty());
    }

    void demoInvitationAnswered_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accept") << true;
        QTest::newRow("decline") << false;
    }
    void demoInvitationAnswered()
    {
        QFETCH(bool, accept);
        DashboardRig rig(true);
        rig.signIn(rig.fx.demoAccount(QStringLiteral("zeynep")));
        // The id is taken before the answer, because afterwards the invitation is gone from the
        // dashboard and could not be looked up.
        const qint64 id = demoInvitationId(rig);
        QVERIFY(id > 0);
        QVERIFY(rig.state.rows()->containsKey(QStringLiteral("invitation:%1").arg(id)));
        QVERIFY(kinds(*rig.state.rows()).contains("invitationsTitle"));
        QVERIFY(!findGroup(*rig.state.rows(), QStringLiteral("Proje Ekibi")));
        // Later checks compare with this count and not with a fixed number, since signing in may
        // already have negotiated.
        const int negotiations = rig.requests(kNegotiate);

        if (accept)
            run(rig.state.acceptInviteFlow(id));
        else
            run(rig.state.declineInviteFlow(id));

        QVERIFY2(rig.prompts.snacks.isEmpty(), qPrintable(rig.prompts.lastSnack().message));
        // A load already running when the answer came makes one more follow it.
        QTRY_VERIFY(!kinds(*rig.state.rows()).contains("invitationsTitle"));
        QVERIFY(!rig.state.rows()->containsKey(QStringLiteral("invitation:%1").arg(id)));
        QTRY_COMPARE(findGroup(*rig.state.rows(), QStringLiteral("Proje Ekibi")) != nullptr, accept);
        // Row 0 is the counters row. The demo account starts without a group, so accepting gives 1
        // and declining leaves 0.
        QCOMPARE(rig.state.rows()->at(0).groupCount, accept ? 1 : 0);
        // Only an accepted invitation starts the hub connection anew.
        QCOMPARE(rig.requests(kNegotiate), negotiations + (accept ? 1 : 0));
        // The new connection may come up after the flow has ended, hence the wait with a longer
        // limit than the usual one.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fx.realtime->connected(), 10000);
        // The busy mark has to go after either answer, or the id would stay blocked in the page
        // state.
        QVERIFY(!rig.state.invitationBusy(id));
    }

    void failedAcceptKeepsTheInvitation()
    {
        DashboardRig rig(true);
        const Account zeynep = rig.fx.demoAccount(QStringLiteral("zeynep"));
        rig.signIn(zeynep);
        const qint64 id = demoInvitationId(rig);
        // Declined meanwhile elsewhere; this page still lists it.
        auto elsewhere = rig.fx.otherClient(zeynep);
        run(elsewhere->declineInvite(id));

        // The server refuses the id by now. The flow turns that error into a snack and ends
        // normally, so run() returns and the checks below can read the prompts.
        run(rig.state.acceptInviteFlow(id));

        QCOMPARE(rig.prompts.snacks.size(), 1);
        QVERIFY(rig.prompts.lastSnack().isError);
        QCOMPARE(rig.prompts.lastSnack().message, QStringLiteral("Davet bulunamadı."));
        // A missing key gives a negative row, so it is checked before at() uses it. The row must
        // be there and no longer busy, so the user can answer again.
        const int row = rig.state.rows()->rowOf(QStringLiteral("invitation:%1").arg(id));
        QVERIFY(row >= 0);
        QVERIFY(!rig.state.rows()->at(row).busy);
    }

    void oneAnswerPerInvitationAtATime()
    {
        DashboardRig rig(true);
        rig.signIn(rig.fx.demoAccount(QStringLiteral("zeynep")));
        const qint64 id = demoInvitationId(rig);
        const QString key = QStringLiteral("invitation:%1").arg(id);
        // The hold is set before the flow starts, otherwise the answer could come back before the
        // test looks at the busy state.
        rig.fx.proxy->holdMatching(kAnswerInvite);

        // The task starts at once and is kept, not awaited, so the test can act while its request
        // is held at the proxy.
        QCoro::Task<void> accepting = rig.state.acceptInviteFlow(id);
        // The proxy counts a request even while holding it, so a count of 1 means that the accept
        // is on its way and unanswered.
        QTRY_COMPARE(rig.requests(kAnswerInvite), 1);
        QVERIFY(rig.state.invitationBusy(id));
        QVERIFY(rig.state.rows()->at(rig.state.rows()->rowOf(key)).busy);
        // Decline (or accept again) while the accept runs does nothing.
        run(rig.state.declineInviteFlow(id));
        // Both calls end although the first accept is still held, so they neither send anything
        // nor queue up behind it. The counts below stay at 0 declines and 1 accept.
        run(rig.state.acceptInviteFlow(id));
        QCOMPARE(rig.requests(kDeclineInvite), 0);
        QCOMPARE(rig.requests(kAnswerInvite), 1);

        // Must come before runTask(): the flow waits for the held answer and would otherwise run
        // into the 20 second limit.
        rig.fx.proxy->release();
        runTask(std::move(accepting), std::chrono::seconds(20));
        QVERIFY(rig.prompts.snacks.isEmpty());
        QTRY_VERIFY(!rig.state.rows()->containsKey(key));
        QTRY_VERIFY(findGroup(*rig.state.rows(), QStringLiteral("Proje Ekibi")));
    }

    void groupCreated_data()
    {
        QTest::addColumn<bool>("withPhoto");
        QTest::newRow("name only") << false;
        QTest::newRow("with photo") << true;
    }
    void groupCreated()
    {
        QFETCH(bool, withPhoto);
        DashboardRig rig;
        rig.signIn(rig.fx.createUser(QStringLiteral("Ada")));
        NewGroupDraft draft;
        // The draft asks for its photo through its own prompts, separate from those the rig gives
        // to the page state. Both are the same object here, so all snacks land in one list.
        draft.setPrompts(&rig.prompts);
        QSignalSpy finished(&draft, &NewGroupDraft::finished);
        // The spaces are deliberate: the group is looked up below as "Kitap Kulübü", so the name
        // has to be trimmed on its way to the server.
        draft.setName(QStringLiteral("  Kitap Kulübü  "));
        if (withPhoto) {
            // A cancelled second pick keeps the first photo.
            rig.prompts.fileAnswers.enqueue(pngFile());
            rig.prompts.fileAnswers.enqueue(std::nullopt);
            // The two runs take the queued answers in order: the first gets kapak.png, the second
            // gets nothing, as if the user had closed the file dialog.
            run(draft.pickPhotoFlow());
            run(draft.pickPhotoFlow());
            QCOMPARE(draft.photoName(), QStringLiteral("kapak.png"));
            QCOMPARE(rig.prompts.pickedKinds.first(), Prompts::FileKind::Image);
        }
        const int negotiations = rig.requests(kNegotiate);

        run(rig.state.createGroupFlow(&draft));

        QVERIFY2(rig.prompts.snacks.isEmpty(), qPrintable(rig.prompts.lastSnack().message));
        // One finished() and a closed draft are what tell the dialog to go away after a success.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!draft.isOpen());
        QCOMPARE(rig.requests(kCreateGroup), 1);
        // Creating a group starts the hub connection anew, just as accepting an invitation does,
        // and exactly once.
        QCOMPARE(rig.requests(kNegotiate), negotiations + 1);
        QTRY_VERIFY(findGroup(*rig.state.rows(), QStringLiteral("Kitap Kulübü")));
        const DashboardRow *group = findGroup(*rig.state.rows(), QStringLiteral("Kitap Kulübü"));
        // Checked in both directions: a photo that was picked has an address on the new group, and
        // a group made without one has none.
        QCOMPARE(group->group->photoUrl().has_value(), withPhoto);
        QVERIFY(!rig.state.rows()->containsKey(QStringLiteral("groups-empty")));
    }

    void groupNeedsAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        // Three spaces are not an empty string, so only a check on the trimmed name catches this
        // row.
        QTest::newRow("blank") << QStringLiteral("   ");
    }
    void groupNeedsAName()
    {
        QFETCH(QString, name);
        DashboardRig rig;
        rig.signIn(rig.fx.createUser(QStringLiteral("Ada")));
        NewGroupDraft draft;
        draft.setName(name);
        // The draft has no prompts here, so the message can only come through those of the page
        // state.
        run(rig.state.createGroupFlow(&draft));
        QCOMPARE(rig.prompts.snacks.size(), 1);
        QCOMPARE(rig.prompts.lastSnack().message, QStringLiteral("Grup adı gerekli."));
        QVERIFY(rig.prompts.lastSnack().isError);
        QVERIFY(draft.isOpen());
        // The refused name stays exactly as typed, blanks included, and the zero requests below
        // show that the check happens before anything is sent.
        QCOMPARE(draft.name(), name);
        QCOMPARE(rig.requests(kCreateGroup), 0);
    }

    void refusedGroupKeepsTheDialogOpen()
    {
        DashboardRig rig;
        rig.signIn(rig.fx.createUser(QStringLiteral("Ada")));
        NewGroupDraft draft;
        draft.setPrompts(&rig.prompts);
        draft.setName(QStringLiteral("Kitap Kulübü"));
        // The name says PNG but the bytes are no image. The draft keeps the file as picked, and
        // the refusal surfaces as a snack.
        rig.prompts.fileAnswers.enqueue(PickedFile{QStringLiteral("notlar.png"), QByteArray("not a picture")});
        run(draft.pickPhotoFlow());

        run(rig.state.createGroupFlow(&draft));

        QCOMPARE(rig.prompts.snacks.size(), 1);
        QVERIFY(rig.prompts.lastSnack().isError);
        // Only the beginning is compared, so the rest of the server's text may vary.
        QVERIFY(rig.prompts.lastSnack().message.startsWith(QStringLiteral("Yüklenen dosya bir resim olmalı")));
        // The draft keeps its name and photo, so the user can change one and try again. The empty
        // state still being listed shows that no group came of the attempt.
        QVERIFY(draft.isOpen());
        QCOMPARE(draft.name(), QStringLiteral("Kitap Kulübü"));
        QCOMPARE(draft.photoName(), QStringLiteral("notlar.png"));
        QVERIFY(rig.state.rows()->containsKey(QStringLiteral("groups-empty")));
    }

    void cancelWhileTheHubReconnectsStillShowsTheGroup()
    {
        DashboardRig rig;
        rig.signIn(rig.fx.createUser(QStringLiteral("Ada")));
        // Held by pointer so that the draft can be destroyed while the flow that received it is
        // still running.
        auto draft = std::make_unique<NewGroupDraft>();
        draft->setName(QStringLiteral("Kitap Kulübü"));
        // Set only after signing in, so that the negotiation it stops is the one caused by
        // creating the group.
        rig.fx.proxy->holdMatching(kNegotiate);
        const int negotiations = rig.requests(kNegotiate);

        QCoro::Task<void> creating = rig.state.createGroupFlow(draft.get());
        // One more negotiation means the flow has reached the reconnect and is stuck there, which
        // is the moment the test wants to cancel in.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(kNegotiate), negotiations + 1, 10000);
        // "Vazgeç": the dialog closes and takes its entries with it.
        draft->dismiss();
        draft.reset();
        // The flow resumes with the draft already destroyed, so from here on it must not touch the
        // pointer it was given.
        rig.fx.proxy->release();
        runTask(std::move(creating), std::chrono::seconds(20));

        QVERIFY(rig.prompts.snacks.isEmpty());
        // Cancelling closes only the dialog. The group already exists on the server, so it must
        // still appear in the rows.
        QTRY_VERIFY(findGroup(*rig.state.rows(), QStringLiteral("Kitap Kulübü")));
    }

    void rowsFollowOnlyDashboardAndError()
    {
        DashboardRig rig;
        const Account ada = rig.fx.createUser(QStringLiteral("Ada"));
        const Account can = rig.fx.createUser(QStringLiteral("Can"));
        rig.signIn(ada);
        // The spies start after signing in, so the rows' first build is not counted.
        QSignalSpy changed(rig.state.rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(rig.state.rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(rig.state.rows(), &QAbstractItemModel::modelReset);
        // A message from a new contact: the hub event reloads the dashboard.
        auto other = rig.fx.otherClient(can);
        run(other->sendMessage(std::nullopt, QStringLiteral("Merhaba"), std::nullopt, ada.code));
        QTRY_VERIFY_WITH_TIMEOUT(rig.state.rows()->containsKey(QStringLiteral("contact:") + can.code), 10000);
        // The empty state goes, the contact comes; counters and header change in place.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        // This index is used again after the second message. That holds because the second message
        // inserts no rows.
        const int row = rig.state.rows()->rowOf(QStringLiteral("contact:") + can.code);
        QCOMPARE(rig.state.rows()->at(row).user->unread(), 1);
        QCOMPARE(rig.state.rows()->at(0).unreadTotal, 1);
        // A second message changes that one row (and the counters), nothing else.
        changed.clear();
        inserted.clear();
        run(other->sendMessage(std::nullopt, QStringLiteral("Orada mısın?"), std::nullopt, ada.code));
        QTRY_COMPARE_WITH_TIMEOUT(rig.state.rows()->at(row).user->unread(), 2, 10000);
        QTRY_COMPARE(rig.state.rows()->at(0).unreadTotal, 2);
        QCOMPARE(inserted.size(), 0);
        QSet<int> rows;
        // Argument 0 of dataChanged is the top left index, so its row tells where the change
        // starts. The set merges repeated signals for one row, leaving the counters at 0 and the
        // contact.
        for (const auto &args : changed)
            rows.insert(args.at(0).toModelIndex().row());
        QCOMPARE(rows, (QSet<int>{0, row}));
    }

    // Large dashboards are turned into rows on a pool thread; what the page
    // shows is the same, and a build overtaken by a newer one (here a section
    // collapsed meanwhile) is dropped rather than applied late.
    void largeDashboardsBuildAwayAndTheNewestWins()
    {
        DashboardRig rig;
        const Account ada = rig.fx.createUser(QStringLiteral("Ada"));
        const Account can = rig.fx.createUser(QStringLiteral("Can"));
        rig.signIn(ada);
        // With the limit at 1, a dashboard with a single contact already takes the path for large
        // ones, so the test needs no big data.
        rig.state.setBuildAwayFrom(1);
        const QString canKey = QStringLiteral("contact:") + can.code;
        auto other = rig.fx.otherClient(can);
        run(other->sendMessage(std::nullopt, QStringLiteral("Merhaba"), std::nullopt, ada.code));
        // Rows built on the pool thread arrive later than the controller's signal, so the contact
        // is waited for before the order is compared.
        QTRY_VERIFY_WITH_TIMEOUT(rig.state.rows()->containsKey(canKey), 10000);
        QCOMPARE(rig.state.rows()->at(rig.state.rows()->rowOf(canKey)).user->unread(), 1);
        QCOMPARE(kinds(*rig.state.rows()),
                 (QStringList{"metrics", "contactsSection", "contact", "groupsSection", "groupsEmpty"}));

        emit rig.fx.controller->dashboardChanged(); // a build starts on the pool thread
        rig.state.setContactsExpanded(false); // and is overtaken here
        // This only ends the work on the pool. Its result still has to come back through this
        // thread's event loop, which the rounds below turn. Several rounds are made because one
        // delivered event may post another.
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // Had the overtaken build been applied, it would have brought the contact row back, since
        // it was started while the section was still open.
        QVERIFY(!rig.state.rows()->containsKey(canKey));
        QCOMPARE(kinds(*rig.state.rows()), (QStringList{"metrics", "contactsSection", "groupsSection", "groupsEmpty"}));
    }
};

QTEST_GUILESS_MAIN(DashboardPageTest)
#include "test_dashboard_page.moc"
