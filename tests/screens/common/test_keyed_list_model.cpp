// The keyed list base: a refresh becomes the fewest row signals, never a reset,
// and the model always ends up holding the new list in its order.
#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "keyed_list_model.h"

namespace {

// Exercises the keyed list through a small model whose rows are written as words, so a whole list
// fits in one string. rows() parses such a string, replaceAll() brings the model from one list to
// the next, and keys() turns the result back into the same notation for comparison. Signal spies
// count how the change was announced. Further tests cover single-row edits, long random sequences
// and a big list, with persistent indexes standing in for a view that follows the signals.
struct Row {
    QString key;
    QString name;
    int unread = 0;
};

// Starts above Qt::UserRole, so the numbers can't collide with Qt's built-in roles.
enum Roles { NameRole = Qt::UserRole + 1, UnreadRole };

class RowModel : public velkari::KeyedListModel<Row> {
public:
    using KeyedListModel::KeyedListModel;
    QHash<int, QByteArray> roleNames() const override { return {{NameRole, "name"}, {UnreadRole, "unread"}}; }

protected:
    // The key alone is a row's identity: a row with a new name or count but the same key is a
    // changed row, not a removal and an insertion.
    QString keyOf(const Row &row) const override { return row.key; }
    // Names the roles that differ between the old and new version of a row. The key is not
    // compared, since it has no role. A field added to Row needs its own line here, or a change in
    // it alone would yield an empty list.
    QList<int> changedRoles(const Row &a, const Row &b) const override
    {
        QList<int> roles;
        if (a.name != b.name)
            roles << NameRole;
        if (a.unread != b.unread)
            roles << UnreadRole;
        return roles;
    }
    QVariant roleData(const Row &row, int role) const override
    {
        if (role == NameRole)
            return row.name;
        if (role == UnreadRole)
            return row.unread;
        return {};
    }
};

// "a b c" → rows with those keys; "b:3" gives b three unread.
QList<Row> rows(const QString &words)
{
    QList<Row> out;
    // SkipEmptyParts makes an empty string give no rows at all; without it the split would return
    // one empty word, and so a row with an empty key.
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        // "b:3" becomes key b, name B, unread 3; a bare "b" gets unread 0. The name follows from
        // the key, so within this notation two versions of a row can differ in the count alone.
        out.append({parts.at(0), parts.at(0).toUpper(), parts.size() > 1 ? parts.at(1).toInt() : 0});
    }
    return out;
}

// The reverse of rows(): the count is written only when it isn't zero, so the result can be
// compared directly with the text in the table.
QString keys(const RowModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.at(i).key + (model.at(i).unread ? QStringLiteral(":%1").arg(model.at(i).unread) : QString());
    return out.join(QLatin1Char(' '));
}

} // namespace

class KeyedListModelTest : public QObject {
    Q_OBJECT
private slots:
    void replaceAll_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected"); // what the model then holds
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("changes");
        // clang-format off
        QTest::newRow("unchanged")          << "a b c d" << "a b c d"       << "a b c d"       << 0 << 0 << 0 << 0;
        QTest::newRow("one count changed")  << "a b c d" << "a b:3 c d"     << "a b:3 c d"     << 0 << 0 << 0 << 1;
        QTest::newRow("added in the middle")<< "a b c d" << "a b x c d"     << "a b x c d"     << 1 << 0 << 0 << 0;
        // Neighbouring new rows are announced as one range, hence one insertion for two rows.
        QTest::newRow("two added at once")  << "a b"     << "a x y b"       << "a x y b"       << 1 << 0 << 0 << 0;
        QTest::newRow("removed")            << "a b c d" << "a c d"         << "a c d"         << 0 << 1 << 0 << 0;
        // Moving d up once is enough; the shift of a, b and c follows from it and is not
        // announced. The new count on d is a separate change signal.
        QTest::newRow("moved to the top")   << "a b c d" << "d:1 a b c"     << "d:1 a b c"     << 0 << 0 << 1 << 1;
        QTest::newRow("moved to the end")   << "a b c d" << "b c d a"       << "b c d a"       << 0 << 0 << 1 << 0;
        QTest::newRow("from empty")         << ""        << "a b c"         << "a b c"         << 1 << 0 << 0 << 0;
        QTest::newRow("to empty")           << "a b c"   << ""              << ""              << 0 << 1 << 0 << 0;
        // A move count of -1 means the number is not checked, only the final order.
        QTest::newRow("reversed")           << "a b c d" << "d c b a"       << "d c b a"       << 0 << 0 << -1 << 0;
        // x is the one insertion, c and d leave together as one removal, and b has the one changed
        // count.
        QTest::newRow("everything at once") << "a b c d e" << "e x b:2 a"   << "e x b:2 a"     << 1 << 1 << -1 << 1;
        // The first occurrence of a key wins: a:5 is dropped, so a keeps its count of 0, no change
        // is announced, and c is the only insertion.
        QTest::newRow("key listed twice")   << "a b"     << "a b a:5 c"     << "a b c"         << 1 << 0 << 0 << 0;
        // The same rule when the model starts out empty: the repeated key must not slip in with
        // the first fill, and the three rows still arrive as one range.
        QTest::newRow("from empty, twice")  << ""        << "a b a:5 c"     << "a b c"         << 1 << 0 << 0 << 0;
        // clang-format on
    }

    void replaceAll()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        QFETCH(int, changes);

        RowModel model;
        // Attached before the first fill, so it checks the model's consistency on both refreshes
        // and reports a violation as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceAll(rows(before));

        // The spies are created after the first fill, so its insertion is not counted.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.replaceAll(rows(after));

        QCOMPARE(keys(model), expected);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), inserts);
        QCOMPARE(removed.count(), removes);
        if (moves >= 0)
            QCOMPARE(moved.count(), moves);
        QCOMPARE(changed.count(), changes);
        for (const QList<QVariant> &args : std::as_const(changed)) {
            // Only the role that differs is announced.
            const auto roles = args.at(2).value<QList<int>>();
            // In Qt an empty role list on dataChanged means that any role may have changed, which
            // would make a view reread the whole row.
            QVERIFY(!roles.isEmpty());
        }
        // The lookup from key to row has to follow the shifts: after b is removed from "a b c d",
        // c must be found at row 1.
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.rowOf(model.at(i).key), i);
    }

    void changedRowAnnouncesOnlyItsRole()
    {
        RowModel model;
        model.replaceAll(rows("a b c"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.replaceAll(rows("a b:7 c"));
        QCOMPARE(changed.count(), 1);
        // The arguments of dataChanged are the first index, the last index and the roles, so b is
        // expected at row 1 with just the unread role.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{UnreadRole});
        QCOMPARE(model.data(model.index(1), UnreadRole).toInt(), 7);
    }

    void upsertRemoveAndCount()
    {
        RowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &velkari::KeyedListModelBase::countChanged);
        model.upsert({QStringLiteral("a"), QStringLiteral("A"), 0});
        model.upsert({QStringLiteral("a"), QStringLiteral("A2"), 0}); // same key: changed, not added
        // Inserting in front pushes a to row 1, which is where its new name is looked up below.
        model.insertAt(0, rows("z"));
        QCOMPARE(keys(model), QStringLiteral("z a"));
        QCOMPARE(model.data(model.index(1), NameRole).toString(), QStringLiteral("A2"));
        QVERIFY(model.removeKey(QStringLiteral("z")));
        // Removing an unknown key reports false and must leave the count signal silent, or the
        // total of 3 below would not hold.
        QVERIFY(!model.removeKey(QStringLiteral("nobody")));
        QCOMPARE(model.count(), 1);
        QCOMPARE(count.count(), 3); // 0→1, 1→2, 2→1; the in-place change said nothing

        // Clearing is announced as a reset, unlike a refresh to an empty list, which the table
        // above expects as one removal. It still raises the count signal once, from 3 to 4.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.clear();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.count(), 0);
        QCOMPARE(count.count(), 4);
    }

    // Random refreshes (rows brought to the top, sent down, dropped, added,
    // counts changed): a view that follows the signals must find every row it
    // kept under its own key, and the model must hold the new list.
    void randomRefreshesKeepEveryRowWhereTheSignalsSay()
    {
        RowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The fixed seed repeats the same sequence on each run, so a failing round can be
        // reproduced.
        QRandomGenerator random(20270103);
        QList<Row> list;
        int nextKey = 0;
        // nextKey runs on through the rounds below and is never set back, so a dropped key can't
        // return as a new row and be mistaken for the old one.
        for (; nextKey < 60; ++nextKey)
            list.append({QStringLiteral("k%1").arg(nextKey), QStringLiteral("n"), 0});
        model.replaceAll(list);
        for (int round = 0; round < 300; ++round) {
            // bounded(6) gives 0 to 5, so some rounds bring nothing to the top. The check for an
            // empty list guards the inner bounded call, which needs a range of at least one.
            for (int n = random.bounded(6); n > 0 && !list.isEmpty(); --n)
                list.move(random.bounded(int(list.size())), 0);
            for (int n = random.bounded(3); n > 0 && !list.isEmpty(); --n)
                list.move(random.bounded(int(list.size())), random.bounded(int(list.size())));
            for (int n = random.bounded(3); n > 0 && !list.isEmpty(); --n)
                list.removeAt(random.bounded(int(list.size())));
            // The extra 1 in the bound allows insertion behind the last row, and it keeps the
            // range valid when the list is empty.
            for (int n = random.bounded(3); n > 0; --n)
                list.insert(random.bounded(int(list.size()) + 1),
                            {QStringLiteral("k%1").arg(nextKey++), QStringLiteral("n"), 0});
            if (!list.isEmpty())
                list[random.bounded(int(list.size()))].unread += 1;

            // Qt adjusts persistent indexes from the model's insert, remove and move
            // notifications. Taken before the refresh, they show afterwards where those
            // notifications say each row went, independently of what the model holds.
            QList<QPersistentModelIndex> held;
            QStringList heldKeys;
            for (int i = 0; i < model.rowCount(); ++i) {
                held << QPersistentModelIndex(model.index(i));
                heldKeys << model.at(i).key;
            }
            QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
            model.replaceAll(list);

            QCOMPARE(reset.count(), 0);
            QCOMPARE(model.rowCount(), list.size());
            for (int i = 0; i < list.size(); ++i) {
                QCOMPARE(model.at(i).key, list.at(i).key);
                QCOMPARE(model.at(i).unread, list.at(i).unread);
                QCOMPARE(model.rowOf(list.at(i).key), i);
            }
            for (int i = 0; i < held.size(); ++i) {
                const bool kept = model.containsKey(heldKeys.at(i));
                // An index must survive exactly when its key did: a kept row announced as removed
                // and inserted again would fail here even though the final list looks right.
                QCOMPARE(held.at(i).isValid(), kept);
                if (kept)
                    QCOMPARE(model.at(held.at(i).row()).key, heldKeys.at(i));
            }
        }
    }

    void largeRefreshWithOneChangeIsOneSignal()
    {
        RowModel model;
        QList<Row> list;
        for (int i = 0; i < 6000; ++i)
            list.append({QString::number(i), QStringLiteral("n"), 0});
        model.replaceAll(list);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        // The count is set before the move, so it belongs to key 4321, which ends up at row 4322
        // once the last row goes to the top. That shift of nearly all rows must not be announced
        // as further moves or changes.
        list[4321].unread = 1;
        list.move(5999, 0);
        model.replaceAll(list);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.at(0).key, QStringLiteral("5999"));
    }
};

// The model and its signals need no window or fonts, so a core application is enough.
QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "test_keyed_list_model.moc"
