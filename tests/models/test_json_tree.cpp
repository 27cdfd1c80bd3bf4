// The tree read straight from an answer's bytes: every reader gives what the
// QJsonValue readers give for the same text, and what it is not sure of, it
// refuses (the caller then takes the general path).
#include <QTest>

#include "json_fixture.h"
#include "models/app_user.h"
#include "models/chat_dashboard.h"
#include "models/json_readers.h"
#include "models/json_tree.h"
#include "models/threads.h"

using namespace velkari;
using namespace Qt::StringLiterals;

// Qt's own parser is the reference throughout: the same bytes are read once through JsonTree and
// once through json(), and the results must be equal. Because refusal sends the caller to the
// general path, a refused document costs speed, while a tree that accepts a text and reads it
// differently gives wrong data. New syntax in the tree therefore needs a row in one of the tables
// here.
class JsonTreeTest : public QObject {
    Q_OBJECT
private slots:
    void readersAgreeWithQtsValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        // Chosen for the edges: the smallest qint64, an integer above 2^53, negative zero,
        // exponents, escape sequences, a surrogate pair, a surrogate without its partner and an
        // escaped NUL. The last two are unusual yet must come out as Qt gives them.
        const QList<QByteArray> accepted{"7",
                                         "0",
                                         "-12",
                                         "123456789012345",
                                         "9007199254740993",
                                         "-9223372036854775808",
                                         "-0",
                                         "7.9",
                                         "-7.9",
                                         "1e2",
                                         "1E-3",
                                         "1.5e300",
                                         "true",
                                         "false",
                                         "null",
                                         "\"\"",
                                         "\"42\"",
                                         "\"  42 \"",
                                         "\"TRUE\"",
                                         "\"Kullanıcı Şükrü\"",
                                         "\"a\\\"b\\\\c\\/d\"",
                                         "\"\\b\\f\\n\\r\\t\"",
                                         "\"Kullan\\u0131c\\u0131\"",
                                         "\"\\ud83d\\ude00\"",
                                         "\"\\ud800 alone\"",
                                         "\"\\u0000\"",
                                         "\"2024-03-05T09:07:00Z\"",
                                         "\"2024-03-05T09:07:00.123+03:00\"",
                                         "\"2024-03-05T09:07:00\"",
                                         "\"not a date\"",
                                         "[1,\"a\",{\"b\":null}]",
                                         "{\"a\":[true]}",
                                         "[]",
                                         "{}"};
        // The value itself serves as the row name, which works because these texts contain no raw
        // control bytes.
        for (const QByteArray &value : accepted)
            QTest::newRow(value.constData()) << value << true;
        // Qt reads these (or refuses them); the tree leaves them to it.
        const QList<QByteArray> refused{"\"a\x01z\"",
                                        "\"\xff\xfe\"",
                                        "\"\xef\xbb\xbf"
                                        "x\"",
                                        "\"\\x41\"",
                                        "\"\\u12\"",
                                        ".5",
                                        "1.",
                                        "01",
                                        "+1",
                                        "tru",
                                        "1e999",
                                        "\"unterminated"};
        // The name is written in hexadecimal since some of these values hold control bytes or
        // invalid UTF-8. For example, the text .5 is reported as "refused 2e35".
        for (const QByteArray &value : refused)
            QTest::newRow(("refused " + value.toHex()).constData()) << value << false;
    }
    void readersAgreeWithQtsValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        // The value is placed inside an object with spaces around it, so the parser must also find
        // where it ends: a number is followed by a blank here and not by the end of the input.
        const std::optional<JsonTree> tree = JsonTree::parse("{\"x\": " + value + " }");
        QCOMPARE(tree.has_value(), accepted);
        // For a refused value there is no tree to read. An unexpected refusal never gets this far,
        // because the comparison above has already left the function.
        if (!tree)
            return;
        // pick and asMap are called on tree nodes with the same names as on QJsonValue, so the
        // record readers can be written once for both sources.
        const JsonNode node = pick(asMap(tree->root()), "x"_L1);
        const QJsonValue expected = json(value.constData());
        // Checks the raw value before the readers. If this fails, the parser is at fault rather
        // than the conversion to a number, text, boolean or date.
        QCOMPARE(node.toValue(), expected);
        QCOMPARE(intOf(node), intOf(expected));
        QCOMPARE(stringOf(node), stringOf(expected));
        // Both fallbacks are tried. With one alone, a node that wrongly gave the fallback could
        // agree with Qt by chance.
        QCOMPARE(boolOf(node, false), boolOf(expected, false));
        QCOMPARE(boolOf(node, true), boolOf(expected, true));
        QCOMPARE(dateOf(node), dateOf(expected));
    }

    // Key case, repeated keys and present nulls, through a whole record.
    void recordsAgreeWithQtsObjects_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("camel case") << QByteArray(R"({"id":3,"velkariCode":"VK3","name":"Ayşe","unread":2})");
        QTest::newRow("pascal case") << QByteArray(R"({"Id":3,"VelkariCode":"VK3","Name":"Ayşe","IsFriend":true})");
        // "Id" comes first in the text but "id" is the preferred name. QJsonObject does not keep
        // the order of the text, so the tree has to go by the order in which names are asked for.
        QTest::newRow("both cases: the first name wins") << QByteArray(R"({"Id":4,"id":3,"Name":"B","name":"A"})");
        // Qt keeps the last value of a repeated key, so both sides must read id 5 and name B. A
        // search that stops at the first match would give 3 and A.
        QTest::newRow("repeated key: the last wins") << QByteArray(R"({"id":3,"id":5,"name":"A","name":"B"})");
        QTest::newRow("present null beats the other case") << QByteArray(R"({"nickname":null,"Nickname":"n"})");
        QTest::newRow("wrong kinds") << QByteArray(
            R"({"id":"12","age":"x","isBanned":"TRUE","unread":1.9,"nickname":5,"photoUrl":{"a":1},"email":[1]})");
        // Valid JSON, so the tree accepts it. Reading a user from a list then has to give the same
        // defaults on both sides.
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("empty") << QByteArray("{}");
        QByteArray wide = "{";
        // Writes k0 to k39, each followed by a comma, so the closing piece can start directly with
        // a member. With "id", "name" and "id" that makes 43 members, and the repeated "id" must
        // still end as 10 in an object this wide.
        for (int i = 0; i < 40; ++i)
            wide += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        QTest::newRow("more members than laid out inline") << wide + R"("id":9,"name":"x","id":10})";
    }
    void recordsAgreeWithQtsObjects()
    {
        QFETCH(QByteArray, object);
        const std::optional<JsonTree> tree = JsonTree::parse(object);
        // Stops here if the text was refused, as the next lines dereference the tree.
        QVERIFY(tree);
        const AppUser fromTree = AppUser::fromJson(tree->root());
        const AppUser fromQt = AppUser::fromJson(json(object.constData()));
        // Compares the written form as well as the records themselves, so a difference in which
        // optional keys are present shows up too.
        QCOMPARE(fromTree.toJson(), fromQt.toJson());
        QCOMPARE(fromTree, fromQt);
    }

    void dashboardAgreesWithQtsDocument()
    {
        const QByteArray text = R"({"contacts":[{"id":1,"name":"Ali","unread":3},{"id":2,"displayName":"B\u00fc"}],
            "friends":[{"id":2}],"groups":[{"id":7,"name":"G","ownerId":1,"photoUrl":null,"unread":1}],
            "invitations":[{"id":4,"group":{"id":8,"name":"H"},"expiresAtUtc":"2030-01-02T03:04:05Z"}],
            "unreadTotal":4})";
        const std::optional<JsonTree> tree = JsonTree::parse(text);
        QVERIFY(tree);
        const ChatDashboard fromTree = ChatDashboard::fromJson(tree->root());
        QCOMPARE(fromTree, ChatDashboard::fromJson(json(text.constData())));
        // Two empty dashboards would be equal as well. These fixed values prove that the lists,
        // the decoded text and the nested group were really read.
        QCOMPARE(fromTree.contacts().size(), 2);
        QCOMPARE(fromTree.contacts().at(1).label(), u"Bü"_s);
        QCOMPARE(fromTree.invitations().at(0).group().name(), u"H"_s);
    }

    void threadsAgreeWithQtsDocuments()
    {
        // A fragment without braces, shared by the direct and the group document. It mixes both
        // key cases, and both messages carry a time on purpose: one without gets the moment of
        // reading, so two separate reads could differ.
        const QByteArray messages = R"("messages":[{"id":9,"content":"Merhaba\nnas\u0131ls\u0131n?",
            "sentAt":"2024-03-05T09:07:00.1234567Z","senderId":1,"sender":{"id":1,"name":"Ali"},"fileType":"image",
            "originalFileName":"a.png","mediaUrl":"/m/9","downloadUrl":null},{"Id":8,"Content":"","SenderId":"2",
            "Sender":null,"SentAt":"2024-03-05T09:06:00+03:00"}],"hasMore":true,"nextBeforeId":8)";
        const QByteArray direct = R"({"user":{"id":1,"name":"Ali"},"isBlocked":false,)" + messages + "}";
        const std::optional<JsonTree> directTree = JsonTree::parse(direct);
        QVERIFY(directTree);
        const DirectThread thread = DirectThread::fromJson(directTree->root());
        QCOMPARE(thread, DirectThread::fromJson(json(direct.constData())));
        QCOMPARE(thread.messages().at(0).content(), std::optional<QString>(u"Merhaba\nnasılsın?"_s));

        // The two rooms use different key cases, and the second has no name, so the list also
        // covers a default inside an element.
        const QByteArray group = R"({"group":{"id":7,"name":"G"},"members":[{"id":1},{"id":2}],)"
                                 R"("voiceRooms":[{"id":3,"name":"Oda"},{"Id":4}],)"
            + messages + "}";
        const std::optional<JsonTree> groupTree = JsonTree::parse(group);
        QVERIFY(groupTree);
        QCOMPARE(GroupThread::fromJson(groupTree->root()), GroupThread::fromJson(json(group.constData())));
    }

    void documentsOutsideThePlainFormAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("white space only") << QByteArray(" \n ");
        QTest::newRow("two values") << QByteArray("{} {}");
        QTest::newRow("text after the value") << QByteArray("{}x");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("missing colon") << QByteArray(R"({"a" 1})");
        QTest::newRow("key with an escape") << QByteArray(R"({"\u0069d":1})");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{}");
        // JSON allows space, tab, line feed and carriage return as white space; a form feed is not
        // among them.
        QTest::newRow("form feed around") << QByteArray("\f{}");
        // Well-formed, but 200 levels are beyond the depth the tree accepts. The limit must stay
        // below this number or the row has to grow with it.
        QTest::newRow("nested too deep") << QByteArray(200, '[') + QByteArray(200, ']');
    }
    void documentsOutsideThePlainFormAreRefused()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!JsonTree::parse(text));
    }
};

QTEST_GUILESS_MAIN(JsonTreeTest)
#include "test_json_tree.moc"
