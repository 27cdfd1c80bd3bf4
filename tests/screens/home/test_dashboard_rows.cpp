// The dashboard's rows follow each new dashboard with the fewest row signals:
// a changed unread count is one dataChanged, a new or gone contact one insert
// or remove, a new order moves, and nothing resets.
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "dashboard_row_model.h"

using namespace velkari;

namespace {

// "ali:2 veli" → contacts ali (2 unread) and veli.
QJsonArray users(const QString &words)
{
    QJsonArray out;
    // Skipping empty parts makes "" mean no contacts. Otherwise it would split into one empty word
    // and give a contact without a name.
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        // The id comes from the name and not from the position, so a contact keeps it when the
        // order changes. The upper case code ends up in the row key: "veli" becomes
        // "contact:VELI".
        out.append(QJsonObject{{"id", qint64(qHash(parts.at(0)) % 100000)},
                               {"velkariCode", parts.at(0).toUpper()},
                               {"name", parts.at(0)},
                               {"unread", parts.size() > 1 ? parts.at(1).toInt() : 0}});
    }
    return out;
}

// "1 2:5" → groups 1 and 2 (5 unread).
QJsonArray groups(const QString &words)
{
    QJsonArray out;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        // The number is the id itself, so "2:5" gives group 2, named "Grup 2", with 5 unread and
        // the row key "group:2". Without a colon the unread count is 0.
        out.append(QJsonObject{{"id", parts.at(0).toInt()},
                               {"name", QStringLiteral("Grup ") + parts.at(0)},
                               {"unread", parts.size() > 1 ? parts.at(1).toInt() : 0}});
    }
    return out;
}

// Builds a dashboard from short texts through the same fromJson() that reads JSON answers.
// Invitation n belongs to group 100 + n, so accepting invitation 7 is written as group 107
// appearing among the groups.
ChatDashboard dashboard(const QString &contacts, const QString &groupSpec, const QString &invitations = {})
{
    QJsonArray invites;
    for (const QString &id : invitations.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        invites.append(QJsonObject{{"id", id.toInt()}, {"group", QJsonObject{{"id", 100 + id.toInt()}}}});
    // Only the contacts' counts go into the total: "ali:3 veli" with groups "1 2:4" gives 3, not
    // 7. That is why a group's unread count changes one row in the table below and a contact's
    // changes two.
    qint64 unread = 0;
    for (const auto &u : users(contacts))
        unread += u.toObject().value("unread").toInt();
    return ChatDashboard::fromJson(QJsonObject{{"contacts", users(contacts)},
                                               {"groups", groups(groupSpec)},
                                               {"invitations", invites},
                                               {"unreadTotal", unread}});
}

// The row keys in model order, to compare with the keys of a wanted list.
QStringList keys(const DashboardRowModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.at(i).key;
    return out;
}

// Records the model's row signals from the moment it is constructed, so it has to be created after
// the first fill and before the update under test.
struct Spies {
    explicit Spies(DashboardRowModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , reset(&model, &QAbstractItemModel::modelReset)
        , layout(&model, &QAbstractItemModel::layoutChanged)
    {
    }
    QSignalSpy inserted, removed, moved, changed, reset, layout;
};

} // namespace

class DashboardRowsTest : public QObject {
    Q_OBJECT
private slots:
    void newAccountShowsCountersAndBothEmptyStates()
    {
        // The rows come from a plain function of dashboard and view, so their layout can be
        // checked without a model.
        const QList<DashboardRow> rows = buildDashboardRows(ChatDashboard::empty(), DashboardView{});
        QStringList kinds;
        for (const DashboardRow &row : rows)
            kinds << dashboardRowKindName(row.kind);
        QCOMPARE(kinds, (QStringList{"metrics", "contactsSection", "contactsEmpty", "groupsSection", "groupsEmpty"}));
        QCOMPARE(rows.first().unreadTotal, 0);
        QCOMPARE(rows.first().contactCount, 0);
        QCOMPARE(rows.first().groupCount, 0);
    }

    void updateRule_data()
    {
        QTest::addColumn<ChatDashboard>("before");
        QTest::addColumn<DashboardView>("beforeView");
        QTest::addColumn<ChatDashboard>("after");
        QTest::addColumn<DashboardView>("afterView");
        // These three columns count signals, not rows: three neighbouring contacts removed
        // together are 1. The last column only says whether there was a move, because the number
        // of moves a reordering takes is left open.
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("changed");
        QTest::addColumn<bool>("moved");

        // The default view has the contacts expanded, no error and no busy invitation. Each of the
        // views below differs from it in one field.
        const DashboardView open;
        DashboardView contactsClosed;
        contactsClosed.contactsExpanded = false;
        DashboardView withError;
        withError.error = QStringLiteral("Sunucuya ulaşılamadı.");
        DashboardView busyInvite;
        busyInvite.busyInvitations.insert(7);

        // The counters row changes along with any count.
        QTest::newRow("same dashboard") << dashboard("ali veli", "1 2") << open << dashboard("ali veli", "1 2") << open
                                        << 0 << 0 << 0 << false;
        QTest::newRow("one group's unread count")
            << dashboard("ali veli", "1 2") << open << dashboard("ali veli", "1 2:4") << open << 0 << 0 << 1 << false;
        // Two rows change: ali's own, and the counters, whose total goes from 0 to 3.
        QTest::newRow("one contact's unread count")
            << dashboard("ali veli", "1") << open << dashboard("ali:3 veli", "1") << open << 0 << 0 << 2 << false;
        // One insert for can. The counters go from 2 contacts to 3 and the contacts header changes
        // with them, which makes the 2 changes.
        QTest::newRow("contact added") << dashboard("ali veli", "1") << open << dashboard("ali veli can", "1") << open
                                       << 1 << 0 << 2 << false;
        QTest::newRow("contact removed") << dashboard("ali veli can", "1") << open << dashboard("ali can", "1") << open
                                         << 0 << 1 << 2 << false;
        // The empty state and the contact have different keys, so this is one remove and one
        // insert, not a change of the same row.
        QTest::newRow("first contact replaces the empty state")
            << dashboard("", "1") << open << dashboard("ali", "1") << open << 1 << 1 << 2 << false;
        // The same contacts with the same counts in another order: only moves are allowed, with no
        // row removed and inserted again.
        QTest::newRow("reordered contacts")
            << dashboard("ali veli can", "1") << open << dashboard("can ali veli", "1") << open << 0 << 0 << 0 << true;
        QTest::newRow("reordered groups")
            << dashboard("ali", "1 2 3") << open << dashboard("ali", "3 1 2") << open << 0 << 0 << 0 << true;
        // The title and the last invitation go as one run of rows.
        QTest::newRow("invitation accepted")
            << dashboard("ali", "1", "7") << open << dashboard("ali", "1 107") << open << 1 << 1 << 2 << false;
        // Only the invitation's own row changes. The busy mark lives in the view, so the dashboard
        // is the same on both sides.
        QTest::newRow("invitation busy") << dashboard("ali", "1", "7") << open << dashboard("ali", "1", "7")
                                         << busyInvite << 0 << 0 << 1 << false;
        // The three contact rows go as one run, so there is one remove. The one change is the
        // section header; the counters stay, because collapsing does not alter the number of
        // contacts.
        QTest::newRow("contacts collapsed") << dashboard("ali veli can", "1") << open << dashboard("ali veli can", "1")
                                            << contactsClosed << 0 << 1 << 1 << false;
        QTest::newRow("contacts expanded") << dashboard("ali veli can", "1") << contactsClosed
                                           << dashboard("ali veli can", "1") << open << 1 << 0 << 1 << false;
        // The error is a row of its own, so showing it inserts one row and leaves the others
        // untouched.
        QTest::newRow("error appears") << dashboard("ali", "1") << open << dashboard("ali", "1") << withError << 1 << 0
                                       << 0 << false;
    }
    void updateRule()
    {
        QFETCH(ChatDashboard, before);
        QFETCH(DashboardView, beforeView);
        QFETCH(ChatDashboard, after);
        QFETCH(DashboardView, afterView);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, changed);
        QFETCH(bool, moved);

        DashboardRowModel model;
        // Checks the model's own consistency at each signal and reports a fault as a test failure.
        // It is attached before the first fill, so that both calls of replaceAll() are watched.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first fill puts the model in the "before" state. Its signals are not counted, since
        // the spies do not exist yet.
        model.replaceAll(buildDashboardRows(before, beforeView));
        Spies spies(model);
        const QList<DashboardRow> wanted = buildDashboardRows(after, afterView);
        model.replaceAll(wanted);

        QCOMPARE(spies.inserted.size(), inserted);
        QCOMPARE(spies.removed.size(), removed);
        QCOMPARE(spies.changed.size(), changed);
        QCOMPARE(spies.moved.isEmpty(), !moved);
        // A reset or a layout change would give the right rows too, but a view could no longer
        // tell which of them stayed the same.
        QCOMPARE(spies.reset.size(), 0);
        QCOMPARE(spies.layout.size(), 0);
        // Whatever the signals, the rows are the new dashboard's, in its order.
        QStringList wantedKeys;
        for (const DashboardRow &row : wanted)
            wantedKeys << row.key;
        // Comparing the keys first also proves equal lengths, so wanted.at(i) stays in range in
        // the loop below, which then compares the full content of each row.
        QCOMPARE(keys(model), wantedKeys);
        for (int i = 0; i < model.rowCount(); ++i)
            QVERIFY2(model.at(i) == wanted.at(i), qPrintable(wanted.at(i).key));
    }

    void unreadChangeNamesItsRoles_data()
    {
        QTest::addColumn<ChatDashboard>("before");
        QTest::addColumn<ChatDashboard>("after");
        QTest::addColumn<QString>("key");
        QTest::newRow("group") << dashboard("ali veli", "1 2") << dashboard("ali veli", "1 2:9") << "group:2";
        // The unread count goes to 9 in both cases. Here the counters row changes as well, since
        // contacts count towards the total.
        QTest::newRow("contact") << dashboard("ali veli", "1 2") << dashboard("ali veli:9", "1 2") << "contact:VELI";
    }
    void unreadChangeNamesItsRoles()
    {
        QFETCH(ChatDashboard, before);
        QFETCH(ChatDashboard, after);
        QFETCH(QString, key);
        DashboardRowModel model;
        model.replaceAll(buildDashboardRows(before, {}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.replaceAll(buildDashboardRows(after, {}));
        // Looked up after the update, so the index fits the rows that the signals refer to.
        const int row = model.rowOf(key);
        QVERIFY(row >= 0);
        QList<QList<int>> rolesOfRow;
        // Signals for other rows, such as the counters, are left out. Argument 2 of dataChanged is
        // the list of roles, and an empty list would mean that any role may have changed, so it
        // fails the comparison too.
        for (const QList<QVariant> &signal : changed)
            if (signal.at(0).toModelIndex().row() == row)
                rolesOfRow << signal.at(2).value<QList<int>>();
        // The badge alone: naming the user or group role too would re-evaluate every binding of the row.
        QCOMPARE(rolesOfRow, QList<QList<int>>{QList<int>{DashboardRowModel::UnreadRole}});
        QCOMPARE(model.data(model.index(row), DashboardRowModel::UnreadRole).toLongLong(), 9);
    }

    void rowsShowWhatTheViewReads()
    {
        DashboardRowModel model;
        const QJsonObject invite{
            {"id", 3}, {"group", QJsonObject{{"id", 40}, {"name", "Kitap"}}}, {"expiresAtUtc", "2026-03-05T06:07:00Z"}};
        // Invitation 4 has neither a group nor an expiry time, so it also shows that both may be
        // missing from the answer.
        model.replaceAll(buildDashboardRows(
            ChatDashboard::fromJson(QJsonObject{{"invitations", QJsonArray{invite, QJsonObject{{"id", 4}}}}}), {}));
        const QModelIndex expiring = model.index(model.rowOf("invitation:3"));
        const QModelIndex open = model.index(model.rowOf("invitation:4"));
        QCOMPARE(model.data(expiring, DashboardRowModel::KindRole).toString(), QStringLiteral("invitation"));
        QCOMPARE(model.data(expiring, DashboardRowModel::InvitationIdRole).toLongLong(), 3);
        QCOMPARE(model.data(expiring, DashboardRowModel::GroupRole).value<ChatGroup>().name(), QStringLiteral("Kitap"));
        const QDateTime expires = model.data(expiring, DashboardRowModel::ExpiresAtRole).toDateTime();
        QVERIFY(expires.isValid());
        // The view gets local time although the answer is in UTC. Comparing after toUTC() keeps
        // the test independent of the time zone of the machine it runs on.
        QCOMPARE(expires.timeSpec(), Qt::LocalTime);
        QCOMPARE(expires.toUTC(), QDateTime(QDate(2026, 3, 5), QTime(6, 7), Qt::UTC));
        // Without an expiry time the role gives a null value, which the view can tell from a real
        // date.
        QVERIFY(model.data(open, DashboardRowModel::ExpiresAtRole).isNull());
    }
};

QTEST_GUILESS_MAIN(DashboardRowsTest)
#include "test_dashboard_rows.moc"
