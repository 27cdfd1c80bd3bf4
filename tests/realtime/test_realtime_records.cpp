// Hub event decoding as tables: the positional argument readers, the records
// every event yields (and in which order), change keys, and the hub URL.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QTest>

#include "realtime/hub_arguments.h"
#include "realtime/hub_events.h"
#include "realtime/hub_url.h"
#include "realtime/realtime_records.h"
#include "record_cases.h"

using namespace velkari;
using namespace velkari::realtime;
using namespace velkari::test;
using namespace Qt::StringLiterals;

namespace {
// Test tables spell JSON as text, and this parses it. Text that fails to parse, or whose root is
// an object, ends the run through qFatal, so a typo in a row cannot pass for an empty argument
// list.
QJsonArray array(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        qFatal("bad test JSON: %s", json.constData());
    return doc.array();
}

// Arguments as the hub connection hands them on: texts kept as texts.
HubArguments argumentsOf(const QByteArray &json)
{
    return signalr::hubArgumentsOf(array(json));
}

// The brackets let a bare scalar parse as well: 4 becomes [4], and element 0 is the number 4.
QJsonValue value(const QByteArray &json)
{
    return array("[" + json + "]").at(0);
}

// Every key of `expected` must hold the same value in `actual`; keys the case
// leaves out are not checked.
bool containsAll(const QJsonObject &actual, const QJsonObject &expected, QString *why)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // A missing key reads as undefined, which differs from null, so a case that expects null
        // needs the key to be present. The message wraps both values in an array because
        // QJsonDocument has no form for a bare scalar: 4 is shown as [4].
        if (actual.value(it.key()) != it.value()) {
            *why = u"%1: got %2, want %3"_s.arg(
                it.key(),
                QString::fromUtf8(QJsonDocument(QJsonArray{actual.value(it.key())}).toJson(QJsonDocument::Compact)),
                QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)));
            return false;
        }
    }
    return true;
}
} // namespace

class RealtimeRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with argumentReaders() by its _data suffix and runs that slot once
    // per row. The columns must have the names and types that QFETCH asks for there.
    void argumentReaders_data() { argumentReadersRows(); }

    void argumentReaders()
    {
        QFETCH(QByteArray, arguments);
        QFETCH(int, index);
        QFETCH(QVariant, text);
        QFETCH(qint64, integer);
        const HubArguments args = argumentsOf(arguments);
        const std::optional<QString> got = stringArg(args, index);
        // An invalid QVariant in the row means that no text may be returned. A valid but empty
        // string is a different expectation: a value must come back, and it must be empty.
        QCOMPARE(got.has_value(), text.isValid());
        if (got)
            QCOMPARE(*got, text.toString());
        QCOMPARE(intArg(args, index), integer);
        // Presence depends on the position alone. With two arguments, indexes 0 and 1 have a value
        // while -1 and 2 have none, whatever the arguments hold.
        QCOMPARE(argAt(args, index).has_value(), index >= 0 && index < args.size());
    }

    // Each row: an event, its arguments, and the records it must yield in
    // order, as [stream, fields that must match].
    void hubEvents_data() { hubEventsRows(); }

    void hubEvents()
    {
        QFETCH(QString, event);
        QFETCH(QByteArray, arguments);
        QFETCH(QByteArray, expected);
        const QList<HubRecord> records = decodeHubEvent(event, argumentsOf(arguments));
        const QJsonArray want = array(expected);
        // The sizes are compared first because the loop reads both lists at the same index. A
        // surplus or missing record fails here, before any fields are looked at.
        QCOMPARE(records.size(), want.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QJsonArray pair = want.at(i).toArray();
            QCOMPARE(streamNameOf(records.at(i)), pair.at(0).toString());
            QString why;
            if (!containsAll(recordJson(records.at(i)), pair.at(1).toObject(), &why))
                QFAIL(qPrintable(u"record %1: "_s.arg(i) + why));
        }
    }

    // The key has to follow from the payload and not from the time or the instance, so decoding
    // the same arguments twice gives equal keys and one more argument gives another key. CallEnded
    // yields the direct signal at index 0 and the change at index 1, and std::get throws if that
    // order is altered.
    void sameCallEndedTwiceSameKey()
    {
        const QList<HubRecord> first = decodeHubEvent(u"CallEnded"_s, argumentsOf("[\"VK2\"]"));
        const QList<HubRecord> second = decodeHubEvent(u"CallEnded"_s, argumentsOf("[\"VK2\"]"));
        QCOMPARE(std::get<RealtimeMessageChange>(first.at(1)).notificationKey(),
                 std::get<RealtimeMessageChange>(second.at(1)).notificationKey());
        const QList<HubRecord> otherPayload = decodeHubEvent(u"CallEnded"_s, argumentsOf("[\"VK2\",\"x\"]"));
        QVERIFY(std::get<RealtimeMessageChange>(otherPayload.at(1)).notificationKey()
                != std::get<RealtimeMessageChange>(first.at(1)).notificationKey());
    }

    void changeKeys_data() { changeKeysRows(); }

    void changeKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, eventType);
        QFETCH(QString, key);
        // An empty eventType column stands for "no type passed" and becomes nullopt. Even then the
        // change must end up with a type that is not empty, as the last check demands.
        const RealtimeMessageChange change = RealtimeMessageChange::fromJson(
            value(json), eventType.isEmpty() ? std::nullopt : std::optional<QString>(eventType));
        QCOMPARE(change.notificationKey(), key);
        QVERIFY(!change.eventType().isEmpty());
    }

    // The conversation kind decides before the ids do: the direct record carries groupId 3 and
    // still does not match group 3. A group id sent as the text "3" counts as the number 3, and an
    // absent one does not count as group 0.
    void matching()
    {
        const auto direct = RealtimeMessageChange::fromJson(
            value("{\"conversationKind\":\"direct\",\"senderCode\":\"VK1\",\"groupId\":3}"));
        QVERIFY(direct.matchesDirect(u"VK1"_s));
        QVERIFY(!direct.matchesDirect(u"VK2"_s));
        QVERIFY(!direct.matchesGroup(3));
        const auto group = RealtimeMessageChange::fromJson(
            value("{\"conversationKind\":\"group\",\"senderCode\":\"VK1\",\"groupId\":\"3\"}"));
        QVERIFY(group.matchesGroup(3));
        QVERIFY(!group.matchesGroup(4));
        QVERIFY(!group.matchesDirect(u"VK1"_s));
        const auto none = RealtimeMessageChange::fromJson(value("{\"conversationKind\":\"group\"}"));
        QVERIFY(!none.matchesGroup(0));
    }

    // QML reads fields by name; an absent one reads as undefined.
    void readableByName()
    {
        const auto change = RealtimeMessageChange::fromJson(value("{\"senderCode\":\"VK1\",\"messageId\":4}"));
        const QMetaObject &mo = RealtimeMessageChange::staticMetaObject;
        QCOMPARE(mo.property(mo.indexOfProperty("senderCode")).readOnGadget(&change).toString(), u"VK1"_s);
        QCOMPARE(mo.property(mo.indexOfProperty("messageId")).readOnGadget(&change).toLongLong(), 4);
        // The JSON has no groupId, so the property must read as an invalid QVariant and not as 0,
        // which could be mistaken for an id.
        QVERIFY(!mo.property(mo.indexOfProperty("groupId")).readOnGadget(&change).isValid());
        const GroupVoiceRoomEvent joined
            = GroupVoiceRoomEvent::participantJoined(3, VoiceRoomParticipant(u"A"_s, u"Ali"_s));
        const QMetaObject &room = GroupVoiceRoomEvent::staticMetaObject;
        QCOMPARE(room.property(room.indexOfProperty("typeName")).readOnGadget(&joined).toString(),
                 u"participantJoined"_s);
        QCOMPARE(room.property(room.indexOfProperty("participant"))
                     .readOnGadget(&joined)
                     .value<VoiceRoomParticipant>()
                     .name(),
                 u"Ali"_s);
    }

    void hubUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("appended") << u"http://127.0.0.1:5000/hubs/chat"_s
                                  << u"http://127.0.0.1:5000/hubs/chat?clientPlatform=windows"_s;
        QTest::newRow("replaced in place") << u"https://h.example/hub?a=1&clientPlatform=android&b=2"_s
                                           << u"https://h.example/hub?a=1&clientPlatform=windows&b=2"_s;
        // Decoding and encoding the query again could change its meaning, as a bare plus sign is
        // often read as a space. So %20 and %2B must come out exactly as they went in.
        QTest::newRow("others keep their encoding")
            << u"http://h/hub?x=a%20b&y=%2B1"_s << u"http://h/hub?x=a%20b&y=%2B1&clientPlatform=windows"_s;
        QTest::newRow("repeated parameter set once")
            << u"http://h/hub?clientPlatform=a&clientPlatform=b"_s << u"http://h/hub?clientPlatform=windows"_s;
        QTest::newRow("empty query") << u"http://h/hub?"_s << u"http://h/hub?clientPlatform=windows"_s;
        QTest::newRow("empty") << QString() << u"?clientPlatform=windows"_s;
        // The unclosed bracket makes the host invalid, and such text is expected back unchanged,
        // with no parameter added.
        QTest::newRow("not a URL") << u"http://[::1/hub"_s << u"http://[::1/hub"_s;
    }

    void hubUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(hubUrlWithPlatform(url), expected);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(RealtimeRecordsTest)
#include "test_realtime_records.moc"
