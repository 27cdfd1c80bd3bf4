// The pure parts of the hub protocol: record framing, message decoding and
// encoding, the negotiation answer and the URLs built from it.
#include "signalr/hub_error.h"
#include "signalr/hub_messages.h"
#include "signalr/negotiation.h"
#include "signalr/record_codec.h"
#include "signalr/hub_record_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace velkari::signalr;

namespace {
// Kept as a one-byte array rather than a char, so that a string literal plus RS joins bytes
// instead of moving a pointer.
const QByteArray RS(1, RecordSeparator);

// JSON written with single quotes, so that it reads in a test table.
QByteArray j(const char *json)
{
    // Every single quote is replaced, so a row cannot hold a literal apostrophe. Quotes inside a
    // JSON string are written as \\' in the C++ source, which arrives as \' and becomes the JSON
    // escape \".
    return QByteArray(json).replace('\'', '"');
}

// Cuts the last byte unseen and parses the rest, so the record must not be empty and must end with
// its separator. Bytes that don't parse give an empty object.
QJsonObject objectOf(const QByteArray &record)
{
    return QJsonDocument::fromJson(record.chopped(1)).object();
}
} // namespace

// Qt Test runs a function with a matching _data function once per row of that table, and the
// others once. Each QFETCH must name a column and repeat the type it was added with, so a column
// and its fetch have to be changed together.
class SignalrProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void recordReader_data()
    {
        // The messages go to one reader in order. The records are what all of them together must
        // give, without separators.
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QList<QByteArray>>("records");
        // True when some feed must fail. The pending column then counts the bytes the reader still
        // holds after that failure.
        QTest::addColumn<bool>("overflow");
        QTest::addColumn<qsizetype>("pending");

        QTest::newRow("one record") << QList<QByteArray>{"{\"type\":6}" + RS} << QList<QByteArray>{"{\"type\":6}"}
                                    << false << qsizetype(0);
        QTest::newRow("several in one message")
            << QList<QByteArray>{"{\"a\":1}" + RS + "{\"b\":2}" + RS + "{\"c\":3}" + RS}
            << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"} << false << qsizetype(0);
        // The pieces {"ty, pe": and 6} join to {"type":6}. A record ends only at its separator,
        // wherever the message borders fall.
        QTest::newRow("one split over three messages") << QList<QByteArray>{"{\"ty", "pe\":", "6}" + RS}
                                                       << QList<QByteArray>{"{\"type\":6}"} << false << qsizetype(0);
        QTest::newRow("separator alone in the next message")
            << QList<QByteArray>{"{\"a\":1}", RS} << QList<QByteArray>{"{\"a\":1}"} << false << qsizetype(0);
        // The first message completes one record and leaves {"b", which the second one finishes.
        // What remains is {"c":3} without a separator, so 7 bytes stay pending.
        QTest::newRow("end of one and start of the next")
            << QList<QByteArray>{"{\"a\":1}" + RS + "{\"b\"", ":2}" + RS + "{\"c\":3}"}
            << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"} << false << qsizetype(7);
        QTest::newRow("empty message") << QList<QByteArray>{QByteArray()} << QList<QByteArray>{} << false
                                       << qsizetype(0);
        // The first record is delivered before the 100-byte one breaks the limit of 64. The record
        // after it is not delivered although its bytes arrived in the same message.
        QTest::newRow("record over the limit, earlier ones kept")
            << QList<QByteArray>{"{\"a\":1}" + RS + QByteArray(100, 'x') + RS + "{\"c\":3}" + RS}
            << QList<QByteArray>{"{\"a\":1}"} << true << qsizetype(0);
        // The first 40 bytes fit and wait. Another 40 would make 80, over 64, so the second
        // message is refused without being stored and 40 bytes stay pending.
        QTest::newRow("unfinished record growing over the limit")
            << QList<QByteArray>{QByteArray(40, 'x'), QByteArray(40, 'x')} << QList<QByteArray>{} << true
            << qsizetype(40);
        // The 70 bytes are refused although no separator has come yet, so an endless record can't
        // make the buffer grow. None of the tail is kept.
        QTest::newRow("unfinished tail over the limit") << QList<QByteArray>{"{\"a\":1}" + RS + QByteArray(70, 'x')}
                                                        << QList<QByteArray>{"{\"a\":1}"} << true << qsizetype(0);
        // The limit is inclusive and counts only the record: 64 bytes plus the separator pass.
        QTest::newRow("exactly at the limit") << QList<QByteArray>{QByteArray(64, 'x') + RS}
                                              << QList<QByteArray>{QByteArray(64, 'x')} << false << qsizetype(0);
    }

    void recordReader()
    {
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QList<QByteArray>, records);
        QFETCH(bool, overflow);
        QFETCH(qsizetype, pending);

        // The rows are sized around this 64, and the check of the reason below names it too. All
        // of them change together.
        RecordReader reader(64);
        // One list serves every feed, which adds to it, so it ends up holding the records of the
        // whole row in order.
        QList<QByteArray> seen;
        bool failed = false;
        for (const QByteArray &message : messages) {
            // Declared anew for each message, so a reason left by an earlier call can't hide that
            // a later one set none or set one on success.
            QString problem;
            if (!reader.feed(message, &seen, &problem)) {
                failed = true;
                QVERIFY(problem.contains(QLatin1String("limit of 64 bytes")));
                // The reader is not fed again after a failure, so the pending size below is the
                // one right after the refusal.
                break;
            }
            QVERIFY(problem.isEmpty());
        }
        // Compared after a failure as well, which is how the rows check that records completed
        // before the oversized one survive.
        QCOMPARE(seen, records);
        QCOMPARE(failed, overflow);
        QCOMPARE(reader.pendingSize(), pending);
    }

    void parseMessage_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("type"); // 0: refused
        // For an accepted record this must equal the text parseMessage builds from the decoded
        // fields. For a refused one it need only occur somewhere in the reason.
        QTest::addColumn<QString>("detail"); // what the message holds, or a piece of the reason

        // No invocationId was sent, so nothing follows "id=". With the id '9' in the next row the
        // text ends in "id=9".
        QTest::newRow("invocation") << j("{'type':1,'target':'Notify','arguments':[1,'a']}") << 1
                                    << "Notify [1,\"a\"] id=";
        QTest::newRow("invocation wanting a result")
            << j("{'type':1,'invocationId':'9','target':'Ask','arguments':[]}") << 1 << "Ask [] id=9";
        // Missing arguments decode to an empty list and are no error, unlike a missing target.
        QTest::newRow("invocation without arguments") << j("{'type':1,'target':'Bare'}") << 1 << "Bare [] id=";
        QTest::newRow("invocation with headers")
            << j("{'type':1,'headers':{'a':'b'},'target':'H','arguments':[null]}") << 1 << "H [null] id=";
        QTest::newRow("completion with result")
            << j("{'type':3,'invocationId':'1','result':{'x':1}}") << 3 << "1 result={\"x\":1}";
        // A missing result stays undefined, so a caller can tell it from a result that was sent.
        QTest::newRow("completion without result") << j("{'type':3,'invocationId':'2'}") << 3 << "2 result=undefined";
        QTest::newRow("completion with error")
            << j("{'type':3,'invocationId':'3','error':'Nope'}") << 3 << "3 error=Nope";
        // The error decides what is compared here: once it is set, the text leaves the result out.
        QTest::newRow("completion with result and error")
            << j("{'type':3,'invocationId':'4','result':1,'error':'Both'}") << 3 << "4 error=Both";
        QTest::newRow("ping") << j("{'type':6}") << 6 << "";
        QTest::newRow("close with error")
            << j("{'type':7,'error':'Going down','allowReconnect':true}") << 7 << "Going down reconnect";
        // The lone space is what the text for a close holds when there is neither an error nor
        // permission to reconnect.
        QTest::newRow("close without error") << j("{'type':7}") << 7 << " ";
        // The type is compared as a number, so 1.0 counts as 1. The direct reader leaves this
        // spelling to the general decoder, as a row of directReading shows.
        QTest::newRow("type as 1.0") << j("{'type':1.0,'target':'T','arguments':[]}") << 1 << "T [] id=";

        QTest::newRow("not JSON") << QByteArray("{\"type\":") << 0 << "not valid JSON";
        QTest::newRow("empty record") << QByteArray() << 0 << "not valid JSON";
        QTest::newRow("JSON list") << QByteArray("[1,2]") << 0 << "not a JSON object";
        QTest::newRow("no type") << j("{'target':'T'}") << 0 << "without a type";
        QTest::newRow("unknown type") << j("{'type':42}") << 0 << "unknown type 42";
        // This value is far outside the range of int, where a plain conversion would be undefined,
        // so the range has to be checked first. The row leaves the printed number out of the
        // expected reason.
        QTest::newRow("huge type") << j("{'type':1e300}") << 0 << "unknown type";
        // Cutting 1.5 down to 1 would turn this record into an invocation. The reason must show
        // the number as it was sent.
        QTest::newRow("fractional type") << j("{'type':1.5}") << 0 << "unknown type 1.5";
        QTest::newRow("type as text") << j("{'type':'1'}") << 0 << "not a number";
        QTest::newRow("invocation without target") << j("{'type':1,'arguments':[]}") << 0 << "without its 'target'";
        // A target that is present but empty has its own reason, apart from the one for a missing
        // target.
        QTest::newRow("invocation with empty target")
            << j("{'type':1,'target':'','arguments':[]}") << 0 << "empty target";
        QTest::newRow("arguments not a list") << j("{'type':1,'target':'T','arguments':{'a':1}}") << 0 << "not a list";
        QTest::newRow("invocation id a number")
            << j("{'type':1,'invocationId':5,'target':'T'}") << 0 << "'invocationId' field is not a string";
        QTest::newRow("completion without id") << j("{'type':3,'result':1}") << 0 << "without its 'invocationId'";
        QTest::newRow("completion error not text")
            << j("{'type':3,'invocationId':'1','error':{}}") << 0 << "'error' field is not a string";
        QTest::newRow("close reconnect not bool") << j("{'type':7,'allowReconnect':'yes'}") << 0 << "not a boolean";
    }

    void parseMessage()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, type);
        QFETCH(QString, detail);

        QString problem;
        const std::optional<HubMessage> message = parseHubMessage(record, &problem);
        // Zero marks a refusal: there must be no message, and the reason must hold the expected
        // piece. The return keeps the code below from reading an empty optional.
        if (type == 0) {
            QVERIFY(!message);
            QVERIFY2(problem.contains(detail), qPrintable(problem));
            return;
        }
        QVERIFY2(message, qPrintable(problem));
        QCOMPARE(int(message->type), type);
        QString seen;
        switch (message->type) {
        case MessageType::Invocation:
            seen = message->target + u' '
                + QString::fromUtf8(QJsonDocument(toJsonArray(message->arguments)).toJson(QJsonDocument::Compact))
                + QStringLiteral(" id=") + message->invocationId;
            break;
        case MessageType::Completion:
            // An error goes before the result. The result is printed through toObject(), so a row
            // that expects a result needs an object there; any other kind would print as {}.
            seen = message->invocationId
                + (message->error ? QStringLiteral(" error=") + *message->error
                                  : QStringLiteral(" result=")
                           + (message->result.isUndefined()
                                  ? QStringLiteral("undefined")
                                  : QString::fromUtf8(
                                      QJsonDocument(message->result.toObject()).toJson(QJsonDocument::Compact))));
            break;
        case MessageType::Close:
            seen = message->error.value_or(QString()) + (message->allowReconnect ? " reconnect" : " ");
            break;
        // A ping carries no fields, so the text stays empty and matches the empty detail of its
        // row.
        default:
            break;
        }
        QCOMPARE(seen, detail);
    }

    // The common records are read straight from their bytes; every record must
    // give what the decoder through QJsonDocument gives, refusals included.
    void directReading_data()
    {
        QTest::addColumn<QByteArray>("record");
        // False means that the direct reader must decline, not that the record is bad: several
        // such rows are valid JSON that the general decoder accepts. When in doubt the direct
        // reader gives way.
        QTest::addColumn<bool>("direct"); // read without the general decoder

        // The second argument is itself JSON inside a string, so each of its quotes arrives
        // escaped and has to be unescaped while reading.
        QTest::newRow("ICE candidate payload")
            << j("{'type':1,'target':'IceCandidate','arguments':['VK7Q2M','{\\'candidate\\':\\'candidate:1 1 udp "
                 "2122260223 10.0.0.2 46154 typ host\\',\\'sdpMid\\':\\'0\\',\\'sdpMLineIndex\\':0}']}")
            << true;
        QTest::newRow("room signal") << j(
            "{'type':1,'target':'GroupSignal','arguments':[12,'VK7Q2M','candidate','{\\'seq\\':1}']}")
                                     << true;
        QTest::newRow("message change with an object argument")
            << j("{'type':1,'target':'NewMessageNotification','arguments':[{'eventType':'message.created',"
                 "'messageId':5,'preview':'Ay\\u015fe \\'selam\\'','files':[{'id':1}]}]}")
            << true;
        // The largest number here has 15 digits, and a double holds each integer of that length
        // exactly. The row with sixteen digits below has to be left to the general decoder.
        QTest::newRow("every kind of value")
            << j("{'type':1,'target':'T','arguments':[7,-3,0,123456789012345,'a\\'b',null,true,false,['x\\ny'],"
                 "{'k':'v\\t'},{},[],'c\\\\d']}")
            << true;
        QTest::newRow("every escape") << j(
            "{'type':1,'target':'T','arguments':['\\'\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e7\\u20ac']}")
                                      << true;
        // The first string is a pair that makes one character, U+1F600. The other two hold half a
        // pair each, which must come out just as the general decoder gives it.
        QTest::newRow("surrogate pair and lone surrogates")
            << j("{'type':1,'target':'T','arguments':['\\ud83d\\ude00','\\ud800x','\\udc00\\n']}") << true;
        // The letter e after \x9f is written as \x65 because a C++ hex escape takes every hex
        // digit that follows, and a plain e would be read as part of it. The text mixes UTF-8
        // sequences of two, three and four bytes with an escape.
        QTest::newRow("other scripts beside escapes") << QByteArray(
            "{\"type\":1,\"target\":\"T\",\"arguments\":[\"Ay\xc5\x9f\x65\\n\xe2\x82\xac\xf0\x9f\x98\x80\"]}")
                                                      << true;
        // Brackets, commas and escaped quotes within strings must not end a value. The target
        // comes after the arguments, so the order of the fields must not matter either.
        QTest::newRow("brackets and commas inside strings")
            << j("{'type':1,'arguments':['],[\\'{,}\\'',2,'\\']',{'a':'}]'}],'target':'T'}") << true;
        QTest::newRow("whitespace everywhere")
            << QByteArray("\r\n{ \"type\" : 1 ,\"target\":\t\"T\" , \"arguments\" :\t[ \"\\n\" , [ ] ] }\n") << true;
        QTest::newRow("key with an escape") << j("{'typ\\u0065':1,'target':'T'}") << true;
        QTest::newRow("invocation wanting a result")
            << j("{'type':1,'invocationId':'9','target':'Ask','arguments':[]}") << true;
        QTest::newRow("null invocation id") << j("{'type':1,'invocationId':null,'target':'T'}") << true;
        QTest::newRow("completion with a nested result")
            << j("{'type':3,'invocationId':'1','result':{'x':[1,{'y':'\\n'}]}}") << true;
        // A null result was sent, so it must not be confused with a missing one. The comparison
        // with the general decoder holds the two readers to the same answer.
        QTest::newRow("completion with a null result") << j("{'type':3,'invocationId':'1','result':null}") << true;
        QTest::newRow("completion with a null error and a result")
            << j("{'type':3,'invocationId':'1','error':null,'result':'ok'}") << true;
        QTest::newRow("completion with an error and a result")
            << j("{'type':3,'invocationId':'1','result':5,'error':'No'}") << true;
        QTest::newRow("ping") << j("{'type':6}") << true;

        // A repeated key is left to the general decoder, so that its choice between the two lists
        // is the one that counts.
        QTest::newRow("arguments twice") << j("{'type':1,'target':'T','arguments':['\\n1'],'arguments':['\\t2',3]}")
                                         << false;
        QTest::newRow("a field it does not know")
            << j("{'type':1,'headers':{'a':'b'},'target':'H','arguments':[null]}") << false;
        QTest::newRow("fraction") << j("{'type':1,'target':'T','arguments':[1.5]}") << false;
        QTest::newRow("exponent") << j("{'type':1,'target':'T','arguments':[1e2]}") << false;
        // As a double, minus zero is not the same as the integer 0, so the direct reader doesn't
        // take it.
        QTest::newRow("minus zero") << j("{'type':1,'target':'T','arguments':[-0]}") << false;
        QTest::newRow("leading zero") << j("{'type':1,'target':'T','arguments':[07]}") << false;
        // This is 2 to the power of 53 plus 1, the first positive integer a double cannot hold.
        QTest::newRow("sixteen digits") << j("{'type':1,'target':'T','arguments':[9007199254740993]}") << false;
        QTest::newRow("type as 1.0") << j("{'type':1.0,'target':'T','arguments':[]}") << false;
        QTest::newRow("unknown escape, taken by Qt as the letter")
            << j("{'type':1,'target':'T','arguments':['\\x']}") << false;
        QTest::newRow("raw tab in a string")
            << QByteArray("{\"type\":1,\"target\":\"T\",\"arguments\":[\"\t\"]}") << false;
        // The byte \xc3 opens a sequence of two bytes, but the bracket after it can't continue
        // one.
        QTest::newRow("broken UTF-8") << QByteArray("{\"type\":1,\"target\":\"T\",\"arguments\":[\"\xc3(\"]}") << false;
        QTest::newRow("encoded surrogate")
            << QByteArray("{\"type\":1,\"target\":\"T\",\"arguments\":[\"\xed\xa0\x80\"]}") << false;
        QTest::newRow("short unicode escape") << j("{'type':1,'target':'T','arguments':['\\u12']}") << false;
        // The quote after the a is escaped, so the string runs on to the end of the record without
        // closing.
        QTest::newRow("unterminated string") << j("{'type':1,'target':'T','arguments':['a\\'b]") << false;
        QTest::newRow("missing comma") << j("{'type':1,'target':'T','arguments':['\\n' 1]}") << false;
        QTest::newRow("trailing comma") << j("{'type':6,}") << false;
        QTest::newRow("literal run on") << j("{'type':1,'target':'T','arguments':[truex]}") << false;
        QTest::newRow("broken nested object") << j("{'type':1,'target':'T','arguments':[{'a':}]}") << false;
        QTest::newRow("crossed brackets") << j("{'type':1,'target':'T','arguments':[{'a':1]]}") << false;
        QTest::newRow("unclosed nested list") << j("{'type':1,'target':'T','arguments':[[1,2") << false;
        // The 70 lists sit inside the arguments, and the direct reader hands such depth over
        // instead of following it.
        QTest::newRow("deep nesting") << "{\"type\":1,\"target\":\"T\",\"arguments\":[" + QByteArray(70, '[')
                + QByteArray(70, ']')
                + "]}" << false;
        QTest::newRow("garbage after the object") << j("{'type':6} x") << false;
        QTest::newRow("second object after the first") << j("{'type':6}{'type':6}") << false;
        QTest::newRow("list at the top") << j("[{'type':6}]") << false;
        QTest::newRow("empty record") << QByteArray() << false;
        QTest::newRow("no type") << j("{'target':'T'}") << false;
        QTest::newRow("null arguments") << j("{'type':1,'target':'T','arguments':null}") << false;
        QTest::newRow("empty target") << j("{'type':1,'target':'','arguments':[]}") << false;
        QTest::newRow("null target") << j("{'type':1,'target':null}") << false;
        QTest::newRow("number as target") << j("{'type':1,'target':5}") << false;
        QTest::newRow("completion without id") << j("{'type':3,'result':1}") << false;
        QTest::newRow("completion error not text") << j("{'type':3,'invocationId':'1','error':{}}") << false;
        QTest::newRow("stream item") << j("{'type':2,'invocationId':'1','item':1}") << false;
        // The general decoder knows close messages, as parseMessage shows. Only the direct reader
        // passes them on.
        QTest::newRow("close") << j("{'type':7,'error':'x'}") << false;
    }

    void directReading()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, direct);
        const std::optional<HubMessage> read = readPlainHubMessage(record);
        QCOMPARE(bool(read), direct);
        QString expectedProblem;
        // The general decoder is the reference. It is called directly here, so its answer can't
        // come from the direct reader.
        const std::optional<HubMessage> expected = parseHubMessageByDocument(record, &expectedProblem);
        // Whatever the direct reader accepts, the general decoder must accept too, with the same
        // content. Checking expected first also guards the dereference after it.
        if (read) {
            QVERIFY2(expected, qPrintable(expectedProblem));
            QVERIFY(*read == *expected);
        }
        QString problem;
        // The public entry point must agree with the reference for every row, down to the wording
        // of the reason, so callers can't tell which reader served them.
        const std::optional<HubMessage> parsed = parseHubMessage(record, &problem);
        QVERIFY(parsed == expected);
        QCOMPARE(problem, expectedProblem);
    }

    void handshakeResponse_data()
    {
        QTest::addColumn<QByteArray>("record");
        // This says whether the record is a handshake answer at all. A server's refusal is a valid
        // answer with a text in the error column, while an accepted handshake has an empty one.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");

        QTest::newRow("accepted") << QByteArray("{}") << true << "";
        QTest::newRow("accepted with null error") << j("{'error':null}") << true << "";
        QTest::newRow("refused") << j("{'error':'Requested protocol json is not available.'}") << true
                                 << "Requested protocol json is not available.";
        // An object without an error is not enough: {} is accepted, but a ping in place of the
        // answer is refused.
        QTest::newRow("a hub message instead") << j("{'type':6}") << false << "";
        QTest::newRow("not JSON") << QByteArray("hello") << false << "";
        QTest::newRow("error not text") << j("{'error':5}") << false << "";
    }

    void handshakeResponse()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        QString problem;
        // There are three outcomes: no value with a reason for a malformed answer, an empty string
        // for acceptance, and the server's text for a refusal.
        const std::optional<QString> answer = parseHandshakeResponse(record, &problem);
        QCOMPARE(bool(answer), valid);
        if (valid)
            QCOMPARE(*answer, error);
        else
            QVERIFY(!problem.isEmpty());
    }

    void encodedRecords()
    {
        const QByteArray handshake = handshakeRequestRecord();
        QVERIFY(handshake.endsWith(RecordSeparator));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. Objects are compared, so the order of the keys in the bytes doesn't matter.
        QCOMPARE(objectOf(handshake), (QJsonObject{{"protocol", "json"}, {"version", 1}}));

        const QByteArray invocation = invocationRecord("7", "CallUser", QJsonArray{"abc", 3});
        QCOMPARE(invocation.count(RecordSeparator), 1);
        QCOMPARE(objectOf(invocation),
                 (QJsonObject{
                     {"type", 1}, {"invocationId", "7"}, {"target", "CallUser"}, {"arguments", QJsonArray{"abc", 3}}}));
        // A payload holding the separator is escaped by JSON, never a second record.
        const QByteArray tricky = invocationRecord(QString(), "Send", QJsonArray{QString(QChar(0x1e))});
        // The one separator counted is the end of the record. A raw 0x1e from the argument would
        // make it two, and the receiver would cut the record in half.
        QCOMPARE(tricky.count(RecordSeparator), 1);
        // A null id leaves the field out altogether instead of sending it empty, which marks a
        // call that expects no completion.
        QVERIFY(!objectOf(tricky).contains("invocationId"));

        QCOMPARE(objectOf(pingRecord()), (QJsonObject{{"type", 6}}));
        QCOMPARE(objectOf(closeRecord()), (QJsonObject{{"type", 7}}));
        QCOMPARE(objectOf(completionErrorRecord("5", "No")),
                 (QJsonObject{{"type", 3}, {"invocationId", "5"}, {"error", "No"}}));
    }

    void negotiateAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>(
            "expected"); // "id=<id used on the socket>", "redirect=<url> token=<t>" or "error:<piece>"

        // Both ids are sent, and the token must win: "pub" must not turn up on the socket.
        QTest::newRow("version 1 uses the connection token")
            << j("{'negotiateVersion':1,'connectionId':'pub','connectionToken':'secret',"
                 "'availableTransports':[{'transport':'WebSockets','transferFormats':['Text','Binary']}]}")
            << "id=secret";
        // A list that is present but empty offers no WebSocket and is refused. A missing list, two
        // rows below, is let through.
        QTest::newRow("empty transport list")
            << j("{'negotiateVersion':0,'connectionId':'old','availableTransports':[]}") << "error:WebSocket";
        // Without negotiateVersion the connectionId serves on the socket. A transport that names
        // no formats is accepted too.
        QTest::newRow("version 0 with WebSockets")
            << j("{'connectionId':'old','availableTransports':[{'transport':'WebSockets'}]}") << "id=old";
        QTest::newRow("no transport list") << j("{'negotiateVersion':1,'connectionToken':'t'}") << "id=t";
        QTest::newRow("only long polling") << j("{'negotiateVersion':1,'connectionToken':'t','availableTransports':"
                                                "[{'transport':'LongPolling','transferFormats':['Text']}]}")
                                           << "error:does not offer the WebSocket";
        // The records are JSON text, so WebSockets without the Text format are no use and count as
        // not offered.
        QTest::newRow("WebSockets binary only")
            << j("{'negotiateVersion':1,'connectionToken':'t','availableTransports':"
                 "[{'transport':'WebSockets','transferFormats':['Binary']}]}")
            << "error:does not offer the WebSocket";
        // From version 1 on, the connectionId does not stand in for a missing token.
        QTest::newRow("version 1 without token")
            << j("{'negotiateVersion':1,'connectionId':'x'}") << "error:no connection token";
        QTest::newRow("redirect with token") << j("{'url':'https://other.example/hub?x=1','accessToken':'rt'}")
                                             << "redirect=https://other.example/hub?x=1 token=rt";
        QTest::newRow("relative redirect")
            << j("{'url':'/elsewhere'}") << "redirect=http://hub.example:5000/elsewhere token=";
        QTest::newRow("redirect to another scheme") << j("{'url':'ftp://x/hub'}") << "error:unusable URL";
        QTest::newRow("error answer") << j("{'error':'This connection is not allowed.'}")
                                      << "error:refused the negotiation: This connection is not allowed.";
        QTest::newRow("not JSON") << QByteArray("<html>") << "error:not a JSON object";
        QTest::newRow("id of the wrong kind") << j("{'connectionId':5}") << "error:not a string";
    }

    void negotiateAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QString seen;
        // A failure arrives as a HubError and is turned into text, so that good and bad answers
        // share one column. Any other exception would escape and fail the test.
        try {
            const NegotiateAnswer answer = parseNegotiateAnswer(body, QUrl("http://hub.example:5000/hubs/chat"));
            // The id for the socket is read from connectionToken whatever the version, so the
            // parser has to put the old connectionId there for version 0.
            seen = answer.isRedirect()
                ? QStringLiteral("redirect=%1 token=%2").arg(answer.redirectUrl.toString(), answer.redirectAccessToken)
                : QStringLiteral("id=") + answer.connectionToken;
        } catch (const HubError &error) {
            seen = QStringLiteral("error:") + error.message();
        }
        // An error row needs only a piece of the message, and mid(6) drops the six characters of
        // "error:". The other rows must match in full.
        if (expected.startsWith("error:"))
            QVERIFY2(seen.startsWith("error:") && seen.contains(expected.mid(6)), qPrintable(seen));
        else
            QCOMPARE(seen, expected);
    }

    void urls()
    {
        // The extra path segment goes before the query, and the version joins the parameters
        // already there.
        QCOMPARE(negotiateUrl(QUrl("https://h.example/hubs/chat?clientPlatform=windows")),
                 QUrl("https://h.example/hubs/chat/negotiate?clientPlatform=windows&negotiateVersion=1"));
        // The trailing slash must not give a double one, and a version already in the query is
        // replaced, not repeated.
        QCOMPARE(negotiateUrl(QUrl("http://h.example:8080/hub/?negotiateVersion=0")),
                 QUrl("http://h.example:8080/hub/negotiate?negotiateVersion=1"));

        // Tokens keep every character, whatever the query syntax makes of it.
        const QString token = QStringLiteral("a+b/c=d&e f%g");
        // The token holds characters that have a meaning in a query: a bare & would end the value,
        // and a bare % would begin an escape.
        const QUrl ws = webSocketUrl(QUrl("https://h.example/hub?clientPlatform=windows"), "conn+1", token);
        QCOMPARE(ws.scheme(), QStringLiteral("wss"));
        QCOMPARE(ws.path(), QStringLiteral("/hub"));
        const QUrlQuery query(ws);
        QCOMPARE(query.queryItemValue("clientPlatform"), QStringLiteral("windows"));
        QCOMPARE(query.queryItemValue("id", QUrl::FullyDecoded), QStringLiteral("conn+1"));
        QCOMPARE(query.queryItemValue("access_token", QUrl::FullyDecoded), token);
        // Many servers read a plus in a query as a space, so both the one in the id and the one in
        // the token must be sent percent-encoded.
        QVERIFY(!ws.toString(QUrl::FullyEncoded).contains('+'));
        // An empty id and token add no parameters at all, not even a question mark. The port stays
        // while http becomes ws.
        QCOMPARE(webSocketUrl(QUrl("http://h.example:81/hub"), QString(), QString()), QUrl("ws://h.example:81/hub"));

        // Host names ignore case and 443 is the default port of https, so these two are the same
        // origin. The next checks change only the scheme, then only the port.
        QVERIFY(sameOrigin(QUrl("https://h.example/a"), QUrl("https://H.example:443/b")));
        QVERIFY(!sameOrigin(QUrl("https://h.example/a"), QUrl("http://h.example/a")));
        QVERIFY(!sameOrigin(QUrl("https://h.example/a"), QUrl("https://h.example:8443/a")));
        // User name, password, query and fragment are all dropped, since a token travels in the
        // query and must not reach a log.
        QCOMPARE(loggableUrl(QUrl("https://user:pw@h.example/hub?access_token=secret#x")),
                 QStringLiteral("https://h.example/hub"));
    }
};

// Starts a core application without a GUI, so the test needs no display. The moc include after it
// is required because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(SignalrProtocolTest)
#include "test_signalr_protocol.moc"
