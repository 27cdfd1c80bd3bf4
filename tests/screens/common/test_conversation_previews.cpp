// What a dashboard row says of its conversation: the line ("Taslak: …",
// "Sen: …", the sender in a group), the time ("14:05", "Dün", "3 Oca"), and
// the message reduced to one line. The book itself is tested with the pages
// against the development server (tests/screens/home/qml).
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "conversation_previews.h"

using namespace velkari;

namespace {

// Checks three functions that turn a conversation into the short texts of a list row: previewLine
// picks between draft and last message, previewTime words a date relative to a given now, and
// previewText shortens one message. The two helpers build the input. One goes through
// ChatMessage::fromJson, so those rows also depend on the JSON field names; the other fills a
// ConversationPreview directly. Times are fixed in January 2027, so results don't depend on the
// day the tests run.
ChatMessage message(qint64 id, qint64 senderId, const QString &senderName, const QJsonValue &content,
                    const QString &fileName = {}, const QString &fileType = {})
{
    QJsonObject json{{"id", id},
                     {"senderId", senderId},
                     {"content", content},
                     {"sentAt", "2027-01-04T11:05:00Z"},
                     {"sender", QJsonObject{{"id", senderId}, {"name", senderName}}}};
    // The three file fields go in together or not at all, so a call without a file name yields a
    // plain text message.
    if (!fileName.isEmpty()) {
        json.insert("originalFileName", fileName);
        json.insert("fileType", fileType);
        json.insert("mediaUrl", "/uploads/x");
    }
    return ChatMessage::fromJson(json);
}

ConversationPreview preview(const QString &sender, bool own, const QString &text)
{
    return ConversationPreview{sender, own, text, QDateTime(QDate(2027, 1, 4), QTime(14, 5)), 1};
}

} // namespace

class TestConversationPreviews : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<std::optional<ConversationPreview>>("last");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("line");
        const auto mine = preview(QStringLiteral("Zeynep"), true, QStringLiteral("Akşama biter."));
        const auto hers = preview(QStringLiteral("Ayşe"), false, QStringLiteral("Sunum hazır mı?"));
        QTest::newRow("own message") << std::optional(mine) << false << QString() << "Sen: Akşama biter.";
        QTest::newRow("partner's message") << std::optional(hers) << false << QString() << "Sunum hazır mı?";
        // Same message as the row above; the group flag alone adds the sender's name.
        QTest::newRow("group member's") << std::optional(hers) << true << QString() << "Ayşe: Sunum hazır mı?";
        // A draft wins over the last message and is cut to its first line, with the outer spaces
        // removed.
        QTest::newRow("draft first") << std::optional(hers) << false << "  yarım\nkalan"
                                     << "Taslak: yarım";
        QTest::newRow("draft, nothing known") << std::optional<ConversationPreview>() << true << "plan"
                                              << "Taslak: plan";
        // A draft of nothing but white space counts as no draft, so the line falls back to the
        // last message.
        QTest::newRow("blank draft") << std::optional(mine) << false << " \n "
                                     << "Sen: Akşama biter.";
        QTest::newRow("nothing known") << std::optional<ConversationPreview>() << false << QString() << QString();
    }
    void lines()
    {
        QFETCH(std::optional<ConversationPreview>, last);
        QFETCH(bool, group);
        QFETCH(QString, draft);
        QFETCH(QString, line);
        QCOMPARE(previewLine(last, group, draft), line);
    }

    void times_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("shown");
        const QDate today(2027, 1, 4);
        QTest::newRow("today") << QDateTime(today, QTime(14, 5)) << "14:05";
        QTest::newRow("just after midnight") << QDateTime(today, QTime(0, 1)) << "00:01";
        // The calendar day decides, not the hours passed: 23:59 is only 15 hours and a minute
        // before the now used below, and still reads as yesterday.
        QTest::newRow("yesterday late") << QDateTime(today.addDays(-1), QTime(23, 59)) << "Dün";
        // Works out to 2 January, two days before now and so the nearest date that gets day and
        // month instead of a word.
        QTest::newRow("this year") << QDateTime(QDate(2027, 1, 3).addDays(-1), QTime(9, 0)) << "2 Oca";
        // The year appears once it differs from the current one, even though this date is only
        // about four months back.
        QTest::newRow("Turkish month") << QDateTime(QDate(2026, 8, 30), QTime(9, 0)) << "30 Ağu 2026";
        // A default QDateTime is invalid and must give an empty text, not a made-up date.
        QTest::newRow("unknown") << QDateTime() << QString();
    }
    void times()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, shown);
        // Now is passed in as 4 January 2027, 15:00, which is what the rows of the table are
        // measured against.
        QCOMPARE(previewTime(at, QDateTime(QDate(2027, 1, 4), QTime(15, 0))), shown);
    }

    void messageText_data()
    {
        QTest::addColumn<ChatMessage>("m");
        QTest::addColumn<QString>("text");
        QTest::newRow("first line") << message(1, 2, "Ayşe", "  Merhaba\nnasılsın") << "Merhaba";
        // A picture is named by its kind and its file name is dropped; the next row, with another
        // file type, shows the file name instead.
        QTest::newRow("picture") << message(1, 2, "Ayşe", QJsonValue(), "a.png", "image") << "Fotoğraf";
        QTest::newRow("file") << message(1, 2, "Ayşe", QJsonValue(), "rapor.pdf", "file") << "rapor.pdf";
        QTest::newRow("empty") << message(1, 2, "Ayşe", "") << QString();
    }
    void messageText()
    {
        QFETCH(ChatMessage, m);
        QFETCH(QString, text);
        QCOMPARE(previewText(m), text);
    }
};

// Lets the optional travel through the test table as a QVariant. The macro specialises a Qt
// template, so it has to stand at global scope.
Q_DECLARE_METATYPE(std::optional<velkari::ConversationPreview>)

QTEST_GUILESS_MAIN(TestConversationPreviews)
#include "test_conversation_previews.moc"
