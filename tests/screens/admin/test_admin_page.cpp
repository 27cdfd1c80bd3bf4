// The administration page's flows against the development server with its
// demo accounts (through a counting proxy, so a test sees what was sent):
// what each administrator is offered, the actions with their dialogs and
// refusals, report resolution, overlapping loads, and a page reached without
// administrator rights.
#include "admin_page_state.h"
#include "auth_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

namespace {
const QString kSuperAdmin = QStringLiteral("superadmin@velkari.test");
const QString kAdmin = QStringLiteral("admin@velkari.test");
const QString kAyse = QStringLiteral("ayse@velkari.test");
const QString kMehmet = QStringLiteral("mehmet@velkari.test");
const QString kZeynep = QStringLiteral("zeynep@velkari.test");
// Refusal for ban, unban and delete; the text below is the one for promote. The tests compare both
// with what the page shows, so they must match its wording exactly.
const QString kNoRight = QStringLiteral("Bu kullanıcı için yetkin yok.");
const QString kNotPromotable = QStringLiteral("Bu kullanıcı admin yapılamaz.");

// Signs one account in and brings the page to the end of its first load. The state holds pointers
// into the fixture and the testers watch the state's models, so the members are declared in that
// order and destroyed in reverse.
struct AdminRig {
    AuthFixture f{AuthFixture::Options{{}, true, true}};
    AdminPageState state;
    // The testers check the model's consistency at each change and report a violation as a failure
    // of the running test, so each test that loads or reloads also covers the row signals.
    QAbstractItemModelTester usersTester{state.users(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester reportsTester{state.reports(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    explicit AdminRig(const QString &email)
    {
        if (!f.signIn(email, AuthFixture::demoPassword))
            qFatal("%s could not sign in", qPrintable(email));
        // Prompts and controller have to be set before componentComplete(), because that call
        // starts the first load and the load needs the signed-in account.
        state.setPrompts(&f.prompts);
        state.setController(f.controller.get());
        // As in a view: the first load starts once the page is complete.
        state.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!state.loading(), 10000);
    }

    // Searches the users the page has loaded, not the server, so after a search or a deletion a
    // known address can give -1. Users without an e-mail never match.
    qint64 idOf(const QString &email) const
    {
        for (const AppUser &user : state.users()->items())
            if (user.email() == email)
                return user.id();
        return -1;
    }
    // A user who is not listed gives an invalid QVariant, which toBool() reads as false and
    // toString() as an empty text.
    QVariant role(const QString &email, AdminUserListModel::Role role) const
    {
        const int row = state.users()->rowOf(idOf(email));
        return row < 0 ? QVariant() : state.users()->data(state.users()->index(row), role);
    }
    // Runs a user action; the menus are enabled again afterwards, whatever happened.
    void act(const QString &action, const QString &email)
    {
        // Runs the flow to its end, including any dialog, which takes its answer from the queues
        // in f.prompts. Answers must therefore be queued before act() is called.
        f.run(state.adminActionFlow(action, idOf(email)));
        QVERIFY(!state.actionBusy());
    }
};
} // namespace

class AdminPageTest : public QObject {
    Q_OBJECT
private slots:
    // The current settings are shared by the whole process. Resetting them after each test and
    // each row keeps a permanent administrator named by one row from changing the rights in the
    // next.
    void cleanup() { Settings::setCurrent(Settings()); }

    void firstLoadShowsReportsAndUsers()
    {
        AdminRig rig(kAdmin);
        QVERIFY(rig.f.prompts.snacks.isEmpty());
        QCOMPARE(rig.state.reports()->count(), 1);
        const QModelIndex report = rig.state.reports()->index(0);
        QCOMPARE(report.data(AdminReportListModel::TitleRole).toString(), QStringLiteral("Memo bildirildi"));
        QCOMPARE(report.data(AdminReportListModel::ReasonRole).toString(),
                 QStringLiteral("Sürekli istenmeyen mesajlar gönderiyor."));
        // The counts are those of the untouched demo data. Other tests ban, promote and delete
        // these accounts, so each rig has to begin with that data again.
        QCOMPARE(rig.state.users()->count(), 5);
        QCOMPARE(rig.role(kSuperAdmin, AdminUserListModel::ContactRole).toString(), kSuperAdmin);
        QCOMPARE(rig.role(kSuperAdmin, AdminUserListModel::RoleLabelRole).toString(), QStringLiteral("SuperAdmin"));
        QCOMPARE(rig.role(kAdmin, AdminUserListModel::RoleLabelRole).toString(), QStringLiteral("Admin"));
        QCOMPARE(rig.role(kZeynep, AdminUserListModel::RoleLabelRole).toString(), QStringLiteral("Kullanıcı"));
    }

    // What the menus offer, per signed-in administrator and listed user.
    void menusFollowTheRights_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("permanent"); // an e-mail named by the setting, or empty
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moderate");
        QTest::addColumn<bool>("promote");
        QTest::addColumn<QString>("roleLabel");
        // The rows show three rules: nobody may moderate their own account, promotion is for a
        // SuperAdmin acting on a plain user, and an e-mail named by the setting outranks the
        // stored roles.
        QTest::newRow("Admin on a plain user") << kAdmin << "" << kAyse << true << false << "Kullanıcı";
        QTest::newRow("Admin on itself") << kAdmin << "" << kAdmin << false << false << "Admin";
        QTest::newRow("Admin on SuperAdmin") << kAdmin << "" << kSuperAdmin << false << false << "SuperAdmin";
        QTest::newRow("SuperAdmin on a plain user") << kSuperAdmin << "" << kAyse << true << true << "Kullanıcı";
        QTest::newRow("SuperAdmin on Admin") << kSuperAdmin << "" << kAdmin << true << false << "Admin";
        QTest::newRow("SuperAdmin on itself") << kSuperAdmin << "" << kSuperAdmin << false << false << "SuperAdmin";
        // As a target, a permanent user is out of reach even for a SuperAdmin and gets a label of
        // its own.
        QTest::newRow("SuperAdmin on a permanent user")
            << kSuperAdmin << kZeynep << kZeynep << false << false << "Üst yönetici";
        // As the actor, a permanent Admin may moderate a SuperAdmin, which an ordinary Admin may
        // not. Promotion stays off because the target is no plain user.
        QTest::newRow("permanent Admin on SuperAdmin")
            << kAdmin << kAdmin << kSuperAdmin << true << false << "SuperAdmin";
    }
    void menusFollowTheRights()
    {
        QFETCH(QString, actor);
        QFETCH(QString, permanent);
        QFETCH(QString, target);
        QFETCH(bool, moderate);
        QFETCH(bool, promote);
        QFETCH(QString, roleLabel);
        // The setting has to be in place before the rig is built, since the constructor signs in
        // and loads the list.
        if (!permanent.isEmpty())
            Settings::setCurrent(Settings().withPermanentSuperAdminEmails({permanent}));
        AdminRig rig(actor);
        QCOMPARE(rig.role(target, AdminUserListModel::CanModerateRole).toBool(), moderate);
        QCOMPARE(rig.role(target, AdminUserListModel::CanPromoteRole).toBool(), promote);
        QCOMPARE(rig.role(target, AdminUserListModel::RoleLabelRole).toString(), roleLabel);
    }

    // The rights per row follow the signed-in user: signed out, nothing is offered.
    void menusFollowTheSignedInUser()
    {
        AdminRig rig(kAdmin);
        QSignalSpy changes(rig.state.users(), &QAbstractItemModel::dataChanged);
        // Checked before the logout, so that the false values afterwards show a change and not a
        // right that was missing from the start.
        QVERIFY(rig.role(kAyse, AdminUserListModel::CanModerateRole).toBool());
        rig.f.run(rig.f.controller->logout());
        // The rows stay in the list and their rights are announced through dataChanged. Without
        // that signal a view would keep offering the old menus.
        QTRY_VERIFY(!changes.isEmpty());
        for (const QString &email : {kSuperAdmin, kAdmin, kAyse, kMehmet, kZeynep}) {
            QVERIFY(!rig.role(email, AdminUserListModel::CanModerateRole).toBool());
            QVERIFY(!rig.role(email, AdminUserListModel::CanPromoteRole).toBool());
        }
        // Without a signed-in user an action is refused before anything is sent.
        const int before = rig.f.proxy->requests().size();
        rig.act(QStringLiteral("unban"), kAyse);
        QCOMPARE(rig.f.proxy->requests().size(), before);
        QCOMPARE(rig.f.prompts.lastSnack().message, kNoRight);
    }

    void banWithReasonThenUnban()
    {
        AdminRig rig(kAdmin);
        const qint64 ayse = rig.idOf(kAyse);
        // The proxy counts requests by method and path, and the path holds the user's id, so a ban
        // of someone else would not be counted here.
        const QString ban = QStringLiteral("POST /api/mobile/admin/users/%1/ban").arg(ayse);

        // Cancelled at the reason: nothing is sent.
        rig.act(QStringLiteral("ban"), kAyse);
        QCOMPARE(rig.f.prompts.textTitles, QStringList{QStringLiteral("Ban nedeni|Neden")});
        QCOMPARE(rig.f.proxy->count(ban), 0);
        QVERIFY(!rig.role(kAyse, AdminUserListModel::IsBannedRole).toBool());

        rig.f.prompts.textAnswers.enqueue(QStringLiteral("  Spam  "));
        rig.act(QStringLiteral("ban"), kAyse);
        QCOMPARE(rig.f.proxy->count(ban), 1);
        QVERIFY(rig.role(kAyse, AdminUserListModel::IsBannedRole).toBool()); // the list was reloaded
        // No success notice: the list says it.
        QVERIFY(rig.f.prompts.snacks.isEmpty());

        // Works because the ban above went through; for a user who is not banned the server
        // refuses, as serverRefusalIsShown() expects.
        rig.act(QStringLiteral("unban"), kAyse);
        QCOMPARE(rig.f.proxy->count(QStringLiteral("POST /api/mobile/admin/users/%1/unban").arg(ayse)), 1);
        QVERIFY(!rig.role(kAyse, AdminUserListModel::IsBannedRole).toBool());
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    void deleteOnlyWhenConfirmed_data()
    {
        QTest::addColumn<std::optional<bool>>("answer");
        // Three outcomes are told apart: true is confirmed, false is declined, and an empty
        // optional is a dialog closed without a choice.
        QTest::newRow("Onayla") << std::optional<bool>(true);
        QTest::newRow("Vazgeç") << std::optional<bool>(false);
        QTest::newRow("dismissed") << std::optional<bool>();
    }
    void deleteOnlyWhenConfirmed()
    {
        QFETCH(std::optional<bool>, answer);
        AdminRig rig(kSuperAdmin);
        const qint64 mehmet = rig.idOf(kMehmet);
        rig.f.prompts.confirmAnswers.enqueue(answer);
        rig.act(QStringLiteral("delete"), kMehmet);
        // Comparing the optional with true is false for an empty one as well, so a dismissed
        // dialog counts as a refusal. Testing the optional itself would take the declined case for
        // a yes.
        const bool deleted = answer == true;
        QCOMPARE(rig.f.proxy->count(QStringLiteral("DELETE /api/mobile/admin/users/%1").arg(mehmet)), deleted ? 1 : 0);
        QCOMPARE(rig.state.users()->containsKey(mehmet), !deleted);
        // Mehmet's report goes with his account.
        QCOMPARE(rig.state.reports()->count(), deleted ? 0 : 1);
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    void promoteAPlainUser()
    {
        AdminRig rig(kSuperAdmin);
        rig.act(QStringLiteral("promote"), kAyse);
        QCOMPARE(rig.f.proxy->count(QStringLiteral("POST /api/mobile/admin/promote")), 1);
        QCOMPARE(rig.role(kAyse, AdminUserListModel::RoleLabelRole).toString(), QStringLiteral("Admin"));
        // The reloaded row now falls under the same rule as "SuperAdmin on Admin" in the menu
        // table: moderation remains possible, promotion does not.
        QVERIFY(!rig.role(kAyse, AdminUserListModel::CanPromoteRole).toBool());
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    // Refused before the server is asked: no dialog, no request, an error notice.
    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Admin bans SuperAdmin") << kAdmin << "ban" << kSuperAdmin << kNoRight;
        QTest::newRow("Admin deletes another administrator") << kAdmin << "delete" << kSuperAdmin << kNoRight;
        QTest::newRow("Admin unbans itself") << kAdmin << "unban" << kAdmin << kNoRight;
        QTest::newRow("Admin promotes") << kAdmin << "promote" << kAyse << kNotPromotable;
        QTest::newRow("SuperAdmin deletes itself") << kSuperAdmin << "delete" << kSuperAdmin << kNoRight;
        QTest::newRow("SuperAdmin promotes an Admin") << kSuperAdmin << "promote" << kAdmin << kNotPromotable;
    }
    void refusalsSendNothing()
    {
        QFETCH(QString, actor);
        QFETCH(QString, action);
        QFETCH(QString, target);
        QFETCH(QString, notice);
        AdminRig rig(actor);
        // Both answers are queued although no dialog may open. If the page asked after all, the
        // action would go through and show up in the request count.
        rig.f.prompts.textAnswers.enqueue(QStringLiteral("neden"));
        rig.f.prompts.confirmAnswers.enqueue(true);
        // Taken once the rig has finished loading, so that the requests for sign-in and first load
        // are left out.
        const int before = rig.f.proxy->requests().size();
        rig.act(action, target);
        QCOMPARE(rig.f.proxy->requests().size(), before);
        QVERIFY(rig.f.prompts.textTitles.isEmpty());
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, notice);
        QVERIFY(rig.f.prompts.lastSnack().isError);
    }

    // The server has its own rules (a stale list may offer what no longer applies):
    // its message is shown and the menus come back.
    void serverRefusalIsShown()
    {
        AdminRig rig(kSuperAdmin);
        // The user is not banned, but a SuperAdmin may moderate a plain user, so the page's own
        // check lets the action pass and the refusal comes from the server.
        rig.act(QStringLiteral("unban"), kAyse);
        QCOMPARE(rig.f.prompts.snacks.size(), 1);
        QCOMPARE(rig.f.prompts.lastSnack().message, QStringLiteral("Bu kullanıcı banlı değil."));
        QVERIFY(rig.f.prompts.lastSnack().isError);
    }

    void oneUserActionAtATime()
    {
        AdminRig rig(kSuperAdmin);
        // The task runs until it first has to wait, so the busy flag is already set when the call
        // returns. The second action has to find it set and end without doing anything.
        QCoro::Task<void> first = rig.state.adminActionFlow(QStringLiteral("promote"), rig.idOf(kAyse));
        QVERIFY(rig.state.actionBusy());
        // A waiting yes makes the check strict: had the delete been let through, it would be
        // confirmed and sent.
        rig.f.prompts.confirmAnswers.enqueue(true);
        rig.f.run(rig.state.adminActionFlow(QStringLiteral("delete"), rig.idOf(kMehmet)));
        rig.f.run(std::move(first));
        QVERIFY(!rig.state.actionBusy());
        // The path stops before the id, so a delete of any user would be counted.
        QCOMPARE(rig.f.proxy->count(QStringLiteral("DELETE /api/mobile/admin/users/")), 0);
        QCOMPARE(rig.f.prompts.confirmAnswers.size(), 1); // never asked
        QCOMPARE(rig.f.proxy->count(QStringLiteral("POST /api/mobile/admin/promote")), 1);
    }

    void resolveAReport_data()
    {
        QTest::addColumn<std::optional<QString>>("note");
        QTest::newRow("with a note") << std::optional<QString>(QStringLiteral(" İncelendi "));
        // An empty note is still an answer and resolves the report; an empty optional means that
        // the dialog was cancelled. The expectations below therefore test whether a note is
        // present, not whether it has text.
        QTest::newRow("empty note") << std::optional<QString>(QString());
        QTest::newRow("cancelled") << std::optional<QString>();
    }
    void resolveAReport()
    {
        QFETCH(std::optional<QString>, note);
        AdminRig rig(kAdmin);
        const qint64 report = rig.state.reports()->at(0).id();
        rig.f.prompts.textAnswers.enqueue(note);
        rig.f.run(rig.state.resolveFlow(report));
        QCOMPARE(rig.f.prompts.textTitles, QStringList{QStringLiteral("Bildirim notu|Not")});
        QCOMPARE(rig.f.proxy->count(QStringLiteral("POST /api/mobile/admin/reports/%1/resolve").arg(report)),
                 note ? 1 : 0);
        // The list is loaded again after a resolution, and the single demo report is no longer in
        // it.
        QCOMPARE(rig.state.reports()->count(), note ? 0 : 1);
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }

    // Two searches whose answers arrive in reverse order: the later search is shown,
    // and `loading` ends with it, not with the earlier one.
    void onlyTheLatestSearchIsShown()
    {
        AdminRig rig(kAdmin);
        // From here the proxy keeps the traffic back, which lets the test choose the order in
        // which the two searches are answered.
        rig.f.proxy->hold();
        rig.state.setSearchText(QStringLiteral(" ayse "));
        // The flow takes the search text before it first waits, so changing the text on the next
        // line does not alter this request.
        QCoro::Task<void> older = rig.state.loadFlow();
        rig.state.setSearchText(QStringLiteral("Zeynep"));
        QCoro::Task<void> newer = rig.state.loadFlow();
        QVERIFY(rig.state.loading());
        // Both requests must have reached the proxy before one is released, or there would be no
        // older answer left to arrive late.
        QTRY_COMPARE(rig.f.proxy->count(QStringLiteral("GET /api/mobile/admin?q=")), 2);

        rig.f.proxy->releaseMatching(QStringLiteral("GET /api/mobile/admin?q=Zeynep"));
        rig.f.run(std::move(newer));
        QCOMPARE(rig.state.users()->count(), 1);
        // Loading has ended although the older search is still held back, so the flag belongs to
        // the latest load alone.
        QVERIFY(!rig.state.loading());
        // The older answer arrives now. The list must keep the one user of the newer search, and
        // the late result must neither set the flag again nor cause a notice.
        rig.f.proxy->release();
        rig.f.run(std::move(older));
        QCOMPARE(rig.state.users()->count(), 1);
        QCOMPARE(rig.state.users()->at(0).email().value_or(QString()), kZeynep);
        QVERIFY(!rig.state.loading());
        QVERIFY(rig.f.prompts.snacks.isEmpty());
        // The search text stays as typed; the query went trimmed.
        QCOMPARE(rig.state.searchText(), QStringLiteral("Zeynep"));
        QCOMPARE(rig.f.proxy->count(QStringLiteral("GET /api/mobile/admin?q=ayse")), 1);
    }

    // A plain user can reach the page, but the load stops before any request. The wait in the rig
    // therefore passes at once, and the page stays empty without an error notice.
    void withoutAdminRightsNothingIsAsked()
    {
        AdminRig rig(kAyse);
        QCOMPARE(rig.state.users()->count(), 0);
        QCOMPARE(rig.state.reports()->count(), 0);
        QVERIFY(!rig.state.loading());
        // The path has no query, so a plain load and a search would both be counted.
        QCOMPARE(rig.f.proxy->count(QStringLiteral("GET /api/mobile/admin")), 0);
        QVERIFY(rig.f.prompts.snacks.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AdminPageTest)
#include "test_admin_page.moc"
