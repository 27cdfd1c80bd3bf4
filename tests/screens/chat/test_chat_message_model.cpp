// The message model's grouping and date lines as one table, run in a time
// zone three hours east of UTC (the test's environment sets TZ): days are the
// reader's local days, so a message at 23:58 and one at 00:01 fall on two
// days although UTC holds both on one. Then what rows announce when a
// neighbour comes or goes, so a view redraws them.
#include "chat_message_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace velkari;

namespace {

// "id:sender:UTC instant", sender 0 meaning a message that names no sender.
ChatMessage message(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(':')).mid(0, 2);
    const QString instant = line.section(QLatin1Char(':'), 2);
    const qint64 sender = parts.at(1).toLongLong();
    QJsonObject json{{QStringLiteral("id"), parts.at(0).toLongLong()},
                     {QStringLiteral("content"), QStringLiteral("metin")},
                     {QStringLiteral("senderId"), sender},
                     {QStringLiteral("sentAt"), instant}};
    if (sender != 0)
        json.insert(QStringLiteral("sender"),
                    QJsonObject{{QStringLiteral("id"), sender},
                                {QStringLiteral("name"), QStringLiteral("Kişi %1").arg(sender)}});
    return ChatMessage::fromJson(json);
}

QList<ChatMessage> messages(const QStringList &lines)
{
    QList<ChatMessage> out;
    for (const QString &line : lines)
        out.append(message(line));
    return out;
}

// Each row as "date line|continues the group|sender line", e.g. "Bugün|0|1".
QStringList layout(const ChatMessageModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        out.append(QStringLiteral("%1|%2|%3")
                       .arg(at.data(ChatMessageModel::DateSeparatorRole).toString())
                       .arg(at.data(ChatMessageModel::ContinuesGroupRole).toBool() ? 1 : 0)
                       .arg(at.data(ChatMessageModel::SenderShownRole).toBool() ? 1 : 0));
    }
    return out;
}

// Monday, 4 January 2027.
const QDate kToday(2027, 1, 4);

} // namespace

class TestChatMessageModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QDateTime::fromString(QStringLiteral("2027-01-04T06:00:00Z"), Qt::ISODate).toLocalTime().time(),
                 QTime(9, 0));
    }

    void grouping_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("unreadId");
        QTest::addColumn<bool>("senderLines");
        QTest::addColumn<QStringList>("expected");

        // Local times are UTC + 3.
        QTest::newRow("same sender within five minutes")
            << QStringList{"1:7:2027-01-04T06:00:00Z", "2:7:2027-01-04T06:04:59Z", "3:7:2027-01-04T06:09:59Z",
                           "4:7:2027-01-04T06:15:00Z", "5:8:2027-01-04T06:15:30Z", "6:7:2027-01-04T06:16:00Z"}
            << qint64(0) << true << QStringList{"Bugün|0|1", "|1|0", "|1|0", "|0|1", "|0|1", "|0|1"};
        QTest::newRow("across local midnight, same UTC day")
            << QStringList{"1:7:2027-01-03T20:58:00Z", "2:7:2027-01-03T21:01:00Z"} << qint64(0) << true
            << QStringList{"Dün|0|1", "Bugün|0|1"};
        QTest::newRow("a day with one message, within the year and before it")
            << QStringList{"1:7:2026-01-03T09:00:00Z", "2:7:2026-12-30T09:00:00Z", "3:7:2027-01-01T09:00:00Z",
                           "4:7:2027-01-01T09:03:00Z"}
            << qint64(0) << true << QStringList{"3 Ocak 2026|0|1", "30 Aralık 2026|0|1", "1 Ocak|0|1", "|1|0"};
        QTest::newRow("the unread line starts a group")
            << QStringList{"1:7:2027-01-04T06:00:00Z", "2:7:2027-01-04T06:01:00Z", "3:7:2027-01-04T06:02:00Z"}
            << qint64(2) << true << QStringList{"Bugün|0|1", "|0|1", "|1|0"};
        QTest::newRow("direct chat: no sender lines, groups all the same")
            << QStringList{"1:7:2027-01-04T06:00:00Z", "2:7:2027-01-04T06:01:00Z", "3:8:2027-01-04T06:02:00Z"}
            << qint64(0) << false << QStringList{"Bugün|0|0", "|1|0", "|0|0"};
        QTest::newRow("no sender named, an earlier time after a later one")
            << QStringList{"1:0:2027-01-04T06:00:00Z", "2:7:2027-01-04T06:10:00Z", "3:7:2027-01-04T06:09:00Z"}
            << qint64(0) << true << QStringList{"Bugün|0|0", "|0|1", "|0|1"};
    }
    void grouping()
    {
        QFETCH(QStringList, lines);
        QFETCH(qint64, unreadId);
        QFETCH(bool, senderLines);
        QFETCH(QStringList, expected);
        ChatMessageModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setToday(kToday);
        model.setSenderLines(senderLines);
        model.replaceAll(messages(lines));
        model.setUnreadSeparatorId(unreadId);
        QCOMPARE(layout(model), expected);
    }

    // Times and their tooltips are local too.
    void localTimes()
    {
        ChatMessageModel model;
        model.replaceAll(messages({"1:7:2027-01-03T20:58:00Z"}));
        QCOMPARE(model.index(0).data(ChatMessageModel::TimeTextRole).toString(), QStringLiteral("23:58"));
        QCOMPARE(model.index(0).data(ChatMessageModel::FullTimeTextRole).toString(),
                 QStringLiteral("3 Ocak 2027 Pazar 23:58"));
    }

    // A row whose neighbour changed says so, or a view would keep the old lines.
    void neighboursAnnounce()
    {
        ChatMessageModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setToday(kToday);
        model.replaceAll(
            messages({"11:7:2027-01-04T06:00:00Z", "12:8:2027-01-04T06:01:00Z", "13:7:2027-01-04T06:02:00Z"}));
        QCOMPARE(layout(model), (QStringList{"Bugün|0|1", "|0|1", "|0|1"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        auto announced = [&](int row, int role) {
            for (const QList<QVariant> &args : std::as_const(changed)) {
                const int first = args.at(0).toModelIndex().row(), last = args.at(1).toModelIndex().row();
                const auto roles = args.at(2).value<QList<int>>();
                if (first <= row && row <= last && roles.contains(role))
                    return true;
            }
            return false;
        };

        // The other sender's message deleted: the two of 7 become one group.
        model.removeKey(12);
        QCOMPARE(layout(model), (QStringList{"Bugün|0|1", "|1|0"}));
        QVERIFY(announced(1, ChatMessageModel::ContinuesGroupRole));
        QVERIFY(announced(1, ChatMessageModel::SenderShownRole));

        // An older page of the same day: the old first row loses its date line.
        changed.clear();
        model.insertAt(0, messages({"5:8:2027-01-04T05:00:00Z"}));
        QCOMPARE(layout(model), (QStringList{"Bugün|0|1", "|0|1", "|1|0"}));
        QVERIFY(announced(1, ChatMessageModel::DateSeparatorRole));

        // The next day "Bugün" becomes "Dün".
        changed.clear();
        model.setToday(kToday.addDays(1));
        QCOMPARE(layout(model).first(), QStringLiteral("Dün|0|1"));
        QVERIFY(announced(0, ChatMessageModel::DateSeparatorRole));
    }
};

QTEST_GUILESS_MAIN(TestChatMessageModel)
#include "test_chat_message_model.moc"
