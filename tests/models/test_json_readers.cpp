// The lenient readers: every kind of value gives a field value, never a failure.
#include <QTest>

#include "json_fixture.h"
#include "models/json_readers.h"

using namespace velkari;
using namespace Qt::StringLiterals;

// Pins down what the readers give for each JSON kind. A slot ending in _data fills the table for
// the slot of the same name, and the inputs are JSON source text that json() parses, so a JSON
// string needs its own escaped quotes inside the C++ literal.
class JsonReadersTest : public QObject {
    Q_OBJECT
private slots:
    void intOfValues_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << "7" << qint64(7);
        QTest::newRow("fraction truncated") << "7.9" << qint64(7);
        // Truncation, not rounding down: -7.9 gives -7, where a floor would give -8.
        QTest::newRow("negative fraction toward zero") << "-7.9" << qint64(-7);
        QTest::newRow("text") << "\"42\"" << qint64(42);
        QTest::newRow("text with spaces") << "\"  42 \"" << qint64(42);
        QTest::newRow("signed text") << "\"-12\"" << qint64(-12);
        // Text has to be a whole integer after trimming. The number 7.9 is cut to 7, but the text
        // "4.2" is not cut to 4; it gives 0.
        QTest::newRow("text with decimal point") << "\"4.2\"" << qint64(0);
        QTest::newRow("word") << "\"seven\"" << qint64(0);
        QTest::newRow("boolean") << "true" << qint64(0);
        QTest::newRow("null") << "null" << qint64(0);
        QTest::newRow("object") << "{\"a\":1}" << qint64(0);
        // This is 2^53 + 1, which a double cannot hold. A reader that went through double would
        // return 9007199254740992, so whole numbers must be taken as 64-bit integers.
        QTest::newRow("large id") << "9007199254740993" << qint64(9007199254740993LL);
        QTest::newRow("overflowing text") << "\"99999999999999999999\"" << qint64(0);
        // Far beyond the range of qint64. Converting such a double directly is undefined behaviour
        // in C++, so the range has to be tested before the cast.
        QTest::newRow("huge double") << "1e300" << qint64(0);
    }
    void intOfValues()
    {
        QFETCH(QString, input);
        QFETCH(qint64, expected);
        // The temporary from toUtf8() lives until the end of the full expression, long enough for
        // json() to read its characters.
        QCOMPARE(intOf(json(input.toUtf8())), expected);
    }

    void boolOfValues_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        // In the rows that are read as a boolean the fallback is the opposite of the expected
        // value, so returning the fallback by mistake fails the row.
        QTest::newRow("true") << "true" << false << true;
        QTest::newRow("false keeps false") << "false" << true << false;
        QTest::newRow("zero") << "0" << true << false;
        QTest::newRow("two") << "2" << false << true;
        QTest::newRow("TRUE in capitals") << "\"TRUE\"" << false << true;
        QTest::newRow("False word") << "\"False\"" << true << false;
        QTest::newRow("text 1 gives fallback") << "\"1\"" << true << true;
        // Unlike intOf, boolOf does not trim: " true" is not recognised and the fallback, false,
        // comes back.
        QTest::newRow("leading space gives fallback") << "\" true\"" << false << false;
        QTest::newRow("null gives fallback") << "null" << true << true;
        QTest::newRow("list gives fallback") << "[true]" << false << false;
    }
    void boolOfValues()
    {
        QFETCH(QString, input);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        QCOMPARE(boolOf(json(input.toUtf8()), fallback), expected);
    }

    void stringOfValues_data()
    {
        QTest::addColumn<QString>("input");
        // QVariant() stands for "no value", which keeps that case apart from a text that happens
        // to be empty.
        QTest::addColumn<QVariant>("expected"); // invalid = none
        QTest::newRow("text") << "\"abc\"" << QVariant(u"abc"_s);
        QTest::newRow("empty is none") << "\"\"" << QVariant();
        QTest::newRow("null is none") << "null" << QVariant();
        QTest::newRow("zero") << "0" << QVariant(u"0"_s);
        QTest::newRow("fraction") << "4.25" << QVariant(u"4.25"_s);
        // Only the text of length zero counts as none; two spaces are content and are kept as they
        // are.
        QTest::newRow("spaces unchanged") << "\"  \"" << QVariant(u"  "_s);
        QTest::newRow("boolean") << "false" << QVariant(u"false"_s);
        QTest::newRow("Turkish text") << "\"Şükrü\"" << QVariant(u"Şükrü"_s);
    }
    void stringOfValues()
    {
        QFETCH(QString, input);
        QFETCH(QVariant, expected);
        const auto got = stringOf(json(input.toUtf8()));
        // Presence is compared first, so the dereference below is reached only when a value was
        // expected and found.
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected.toString());
    }

    void dateOfValues_data()
    {
        // TZ is Europe/Istanbul (UTC+3, no daylight saving) for this test.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expectedLocal"); // empty = none
        // 10:00 UTC plus three hours is 13:00 local time.
        QTest::newRow("instant with Z") << "\"2024-05-01T10:00:00Z\""
                                        << "2024-05-01T13:00:00.000";
        // 10:00 at +01:00 is 09:00 UTC, hence 12:00 local time.
        QTest::newRow("instant with offset") << "\"2024-05-01T10:00:00+01:00\""
                                             << "2024-05-01T12:00:00.000";
        // Without a zone the clock reading is taken as local time and is not shifted.
        QTest::newRow("wall clock") << "\"2024-05-01T10:00:00\""
                                    << "2024-05-01T10:00:00.000";
        QTest::newRow("space for T") << "\"2024-05-01 10:00:00\""
                                     << "2024-05-01T10:00:00.000";
        QTest::newRow("date only") << "\"2024-05-01\""
                                   << "2024-05-01T00:00:00.000";
        // QDateTime keeps milliseconds, so .1234567 is cut to .123, and the digits beyond the
        // third must not make the text unreadable.
        QTest::newRow("seven fraction digits") << "\"2024-05-01T10:00:00.1234567Z\""
                                               << "2024-05-01T13:00:00.123";
        QTest::newRow("word") << "\"yesterday\""
                              << "";
        QTest::newRow("empty") << "\"\""
                               << "";
        QTest::newRow("null") << "null"
                              << "";
        // The digits look like a date, but a JSON number is not read as one.
        QTest::newRow("number") << "20240501"
                                << "";
    }
    void dateOfValues()
    {
        QFETCH(QString, input);
        QFETCH(QString, expectedLocal);
        const auto got = dateOf(json(input.toUtf8()));
        QCOMPARE(got.has_value(), !expectedLocal.isEmpty());
        if (got) {
            // The formatted text alone would not show which time specification the result carries,
            // so it is checked separately.
            QCOMPARE(got->timeSpec(), Qt::LocalTime);
            QCOMPARE(got->toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s), expectedLocal);
        }
    }

    void pickPrefersPresentKeys_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");
        // What counts is whether the key is present, not whether its value is useful: "id" exists
        // with null, so the 5 under "Id" is ignored.
        QTest::newRow("present null wins") << R"({"id":null,"Id":5})"
                                           << "null";
        QTest::newRow("second key") << R"({"Id":5})"
                                    << "5";
        QTest::newRow("first key") << R"({"id":1,"Id":5})"
                                   << "1";
        QTest::newRow("none") << R"({"x":1})"
                              << "null";
    }
    void pickPrefersPresentKeys()
    {
        QFETCH(QString, object);
        QFETCH(QString, expected);
        // The order of the names is the order of preference. When neither exists the result reads
        // as "null" too, as the last row shows.
        const QJsonValue got = pick(asMap(json(object.toUtf8())), "id"_L1, "Id"_L1);
        QCOMPARE(textFormOf(got), expected);
    }

    void asMapAndAsListAcceptAnything()
    {
        QVERIFY(asMap(json("[1,2]")).isEmpty());
        QVERIFY(asMap(json("\"x\"")).isEmpty());
        QCOMPARE(asMap(json(R"({"a":1})")).value("a"_L1).toInt(), 1);
        // The number of elements is kept. 5 and null are no objects, so asMap gives an empty map,
        // the lookup finds nothing and intOf returns 0; the list becomes 3, 0, 0.
        const auto ids
            = asList(json(R"([{"id":3},5,null])"), [](const QJsonValue &v) { return intOf(asMap(v).value("id"_L1)); });
        QCOMPARE(ids, (QList<qint64>{3, 0, 0}));
        // A single object is not wrapped into a list of one.
        QVERIFY(asList(json(R"({"id":3})"), intOf).isEmpty());
    }

    void normalizedEmailTrimsAndLowers()
    {
        QCOMPARE(normalizedEmail(std::optional<QString>(u"  Ada@Example.COM "_s)), u"ada@example.com"_s);
        // A missing address becomes the empty text, so callers can compare without testing for
        // presence first.
        QCOMPARE(normalizedEmail(std::optional<QString>()), QString());
    }
};

QTEST_GUILESS_MAIN(JsonReadersTest)
#include "test_json_readers.moc"
