// The JSON of the decoding tables. It lives apart from the test class: moc
// misreads raw string literals that hold braces.
// Case tables here read best one case per line, so the formatter leaves this file alone.
// clang-format off
#include "record_cases.h"

#include <QHash>
#include <QString>
#include <QTest>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace velkari::test {

// Rows give a JSON argument list, a position in it, and what reading that position yields as text
// and as an integer. A missing text is an invalid QVariant, which differs from a valid empty
// string; the integer has no such marker and falls back to 0.
void argumentReadersRows()
{
    // Values in a row follow the column order, and QTest checks their types against the columns.
    // That is why the integers are wrapped in qint64() and the texts in QVariant().
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("text"); // invalid: none
    QTest::addColumn<qint64>("integer");

    QTest::newRow("integer") << QByteArray("[12]") << 0 << QVariant(u"12"_s) << qint64(12);
    QTest::newRow("digits as text") << QByteArray(R"(["12"])") << 0 << QVariant(u"12"_s) << qint64(12);
    // The text keeps its spaces while the integer reading ignores them.
    QTest::newRow("text with spaces") << QByteArray(R"([" 12 "])") << 0 << QVariant(u" 12 "_s) << qint64(12);
    QTest::newRow("zero fraction") << QByteArray("[12.0]") << 0 << QVariant(u"12"_s) << qint64(12);
    // Truncation goes toward zero, so -7.9 gives -7 where rounding down would give -8. The text
    // keeps the fraction.
    QTest::newRow("fraction truncated") << QByteArray("[-7.9]") << 0 << QVariant(u"-7.9"_s) << qint64(-7);
    // A string has to be a whole number to count: "12.0" in quotes gives 0, although the JSON
    // number 12.0 above gives 12.
    QTest::newRow("text with a point") << QByteArray(R"(["12.0"])") << 0 << QVariant(u"12.0"_s) << qint64(0);
    QTest::newRow("not a number") << QByteArray(R"(["12a"])") << 0 << QVariant(u"12a"_s) << qint64(0);
    // Empty text is a value of its own here; compare the null row below, which expects none.
    QTest::newRow("empty text stays") << QByteArray(R"([""])") << 0 << QVariant(u""_s) << qint64(0);
    QTest::newRow("boolean") << QByteArray("[true]") << 0 << QVariant(u"true"_s) << qint64(0);
    QTest::newRow("object as text") << QByteArray(R"([{"a":1}])") << 0 << QVariant(uR"({"a":1})"_s) << qint64(0);
    QTest::newRow("null") << QByteArray("[null]") << 0 << QVariant() << qint64(0);
    QTest::newRow("past the end") << QByteArray("[1]") << 1 << QVariant() << qint64(0);
    QTest::newRow("no arguments") << QByteArray("[]") << 0 << QVariant() << qint64(0);
    // A negative index is treated like one past the end: no text, integer 0.
    QTest::newRow("negative index") << QByteArray("[1]") << -1 << QVariant() << qint64(0);
}

// Rows give a hub event name, its JSON arguments and the expected output as a list of [stream,
// fields] pairs. An empty list means that nothing is delivered. A row spells out just the fields
// it is about, so a field left out here is not a claim that the record lacks it; an expected null
// is such a claim.
void hubEventsRows()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // The type sent by the server, "other", gives way to "message.created". In the key, the empty
    // parts stand for the absent group and receiver: message, 7, no group, VK1, no receiver.
    QTest::newRow("new message: type imposed")
        << u"NewMessageNotification"_s
        << QByteArray(R"([{"eventType":"other","messageId":7,"senderCode":"VK1","conversationKind":"direct"}])")
        << QByteArray(R"([["changes",{"eventType":"message.created","messageId":7,"senderCode":"VK1",
                          "notificationKey":"message:7::VK1:"}]])");
    QTest::newRow("new message without arguments") << u"NewMessageNotification"_s << QByteArray("[]") << QByteArray("[]");
    // Here the type in the object is kept, and the group id sent as the text "4" comes out as the
    // number 4.
    QTest::newRow("refresh keeps its type")
        << u"RefreshRequested"_s << QByteArray(R"([{"eventType":"refresh","changeId":"r1","groupId":"4"}])")
        << QByteArray(R"([["changes",{"eventType":"refresh","changeId":"r1","groupId":4}]])");
    // An argument that is not an object still raises a refresh, with the key an empty object would
    // get.
    QTest::newRow("device notification, not an object")
        << u"DeviceNotificationRequested"_s << QByteArray(R"(["text"])")
        << QByteArray(R"([["changes",{"eventType":"refresh","changeId":null,"senderCode":null,
                          "notificationKey":"refresh:null:::::"}]])");
    // The change id ends in the hash of the payload text. It is computed here because Qt does not
    // promise the same qHash value in another version, so the raw literal stops inside the JSON
    // string, the number is appended, and a second literal closes it.
    QTest::newRow("incoming call, full")
        << u"IncomingCall"_s << QByteArray(R"(["VK1","Ayşe","{\"sdp\":\"o\"}"])")
        << (QByteArray(R"([["directSignals",{"type":"IncomingCall","fromCode":"VK1","fromName":"Ayşe","payload":"{\"sdp\":\"o\"}"}],
                          ["changes",{"eventType":"call","conversationKind":"direct","senderCode":"VK1","senderName":"Ayşe",
                           "notificationTitle":"Ayşe","notificationBody":"Sesli arama geliyor.","changeId":"IncomingCall:VK1:)")
            + QByteArray::number(qHash(uR"({"sdp":"o"})"_s)) + R"("}]])");
    // Without a payload the change id ends at its last colon, with no hash. The missing name stays
    // null in the signal, while the title falls back to "Velkari".
    QTest::newRow("incoming call, only the code")
        << u"IncomingCall"_s << QByteArray(R"(["VK1"])")
        << QByteArray(R"([["directSignals",{"type":"IncomingCall","fromCode":"VK1","fromName":null,"payload":null}],
                          ["changes",{"changeId":"IncomingCall:VK1:","notificationTitle":"Velkari","senderName":null}]])");
    QTest::newRow("incoming call, null name")
        << u"IncomingCall"_s << QByteArray(R"(["VK1",null,"p"])")
        << QByteArray(R"([["directSignals",{"fromName":null,"payload":"p"}],["changes",{"notificationTitle":"Velkari"}]])");
    QTest::newRow("answered with one argument")
        << u"CallAnswered"_s << QByteArray(R"(["VK2"])")
        << QByteArray(R"([["directSignals",{"type":"CallAnswered","fromCode":"VK2","payload":null}],
                          ["changes",{"notificationBody":"Arama cevaplandı.","changeId":"CallAnswered:VK2:"}]])");
    // A candidate goes to the signal stream alone; a "changes" entry would mean a notification for
    // a mere connection detail.
    QTest::newRow("ice candidate raises no change")
        << u"IceCandidate"_s << QByteArray(R"(["VK2","{\"candidate\":\"c\"}"])")
        << QByteArray(R"([["directSignals",{"type":"IceCandidate","fromCode":"VK2","fromName":null,"payload":"{\"candidate\":\"c\"}"}]])");
    QTest::newRow("rejected")
        << u"CallRejected"_s << QByteArray(R"(["VK2"])")
        << QByteArray(R"([["directSignals",{"type":"CallRejected"}],["changes",{"notificationBody":"Arama reddedildi."}]])");
    // The numeric code 42 becomes the text "42". The notification key equals the change id, as a
    // change id takes precedence when the key is built.
    QTest::newRow("ended, numeric code")
        << u"CallEnded"_s << QByteArray(R"([42])")
        << QByteArray(R"([["directSignals",{"fromCode":"42"}],
                          ["changes",{"changeId":"CallEnded:42:","notificationKey":"CallEnded:42:","notificationBody":"Arama sonlandı."}]])");
    // A missing caller code becomes empty text, not null, and the change is still raised with an
    // empty part in its id.
    QTest::newRow("ended without arguments")
        << u"CallEnded"_s << QByteArray("[]")
        << QByteArray(R"([["directSignals",{"fromCode":""}],["changes",{"changeId":"CallEnded::","senderCode":""}]])");
    // The change id is made of the room and then the group: room 12 in group 3 gives
    // room-invite:12:3. The room id arrives as text and leaves as a number.
    QTest::newRow("room invitation")
        << u"GroupRoomInvitation"_s << QByteArray(R"(["12",3,"Proje","Oda","Ali"])")
        << QByteArray(R"([["groupRoomEvents",{"type":"invitation","roomId":12,"groupId":3,"groupName":"Proje","roomName":"Oda","inviterName":"Ali"}],
                          ["changes",{"eventType":"call","changeId":"room-invite:12:3","conversationKind":"group","groupId":3,
                           "notificationTitle":"Proje","notificationBody":"Ali seni Oda odasına davet etti."}]])");
    // The absent group id becomes 0 and the group name stays null. The fallback words appear in
    // the notification alone: "Velkari" as title, and general terms for the inviter and the room
    // in the body.
    QTest::newRow("room invitation without group")
        << u"GroupRoomInvitation"_s << QByteArray(R"([5])")
        << QByteArray(R"([["groupRoomEvents",{"type":"invitation","roomId":5,"groupId":0,"groupName":null}],
                          ["changes",{"changeId":"room-invite:5:0","groupId":0,"notificationTitle":"Velkari",
                           "notificationBody":"Bir kullanıcı seni sesli oda odasına davet etti."}]])");
    QTest::newRow("joined, id as text")
        << u"GroupRoomJoined"_s << QByteArray(R"(["12","Oda"])")
        << QByteArray(R"([["groupRoomEvents",{"type":"joined","roomId":12,"roomName":"Oda","groupId":null}]])");
    QTest::newRow("joined, id with zero fraction")
        << u"GroupRoomJoined"_s << QByteArray(R"([12.0])") << QByteArray(R"([["groupRoomEvents",{"roomId":12,"roomName":null}]])");
    // Same rule as in the argument readers: text with a point is no integer, so the room id is 0,
    // unlike the bare 12.0 in the row before.
    QTest::newRow("joined, id text with a point")
        << u"GroupRoomJoined"_s << QByteArray(R"(["12.0"])") << QByteArray(R"([["groupRoomEvents",{"roomId":0}]])");
    QTest::newRow("joined, id not a number")
        << u"GroupRoomJoined"_s << QByteArray(R"(["oda"])") << QByteArray(R"([["groupRoomEvents",{"roomId":0}]])");
    // Both spellings of the keys are read, and a missing name takes the code. The entry that is
    // not an object is kept as an empty participant, so four entries in give four out.
    QTest::newRow("participants")
        << u"GroupRoomParticipants"_s
        << QByteArray(R"([7,[{"velkariCode":"A","name":"Ali"},{"VelkariCode":"B","Name":"Banu"},{"velkariCode":"C"},"junk"]])")
        << QByteArray(R"([["groupRoomEvents",{"type":"participants","roomId":7,"participants":[
                          {"velkariCode":"A","name":"Ali"},{"velkariCode":"B","name":"Banu"},{"velkariCode":"C","name":"C"},
                          {"velkariCode":"","name":""}]}]])");
    // A single object is not taken as a list of one; the result is an empty list.
    QTest::newRow("participants as an object")
        << u"GroupRoomParticipants"_s << QByteArray(R"([7,{"velkariCode":"A"}])")
        << QByteArray(R"([["groupRoomEvents",{"type":"participants","roomId":7,"participants":[]}]])");
    QTest::newRow("participant joined, name falls back to code")
        << u"GroupParticipantJoined"_s << QByteArray(R"([7,"C"])")
        << QByteArray(R"([["groupRoomEvents",{"type":"participantJoined","participant":{"velkariCode":"C","name":"C"}}]])");
    QTest::newRow("participant joined, nothing")
        << u"GroupParticipantJoined"_s << QByteArray(R"([7])")
        << QByteArray(R"([["groupRoomEvents",{"participant":{"velkariCode":"","name":""}}]])");
    // A join fills the participant and leaves participantCode null. Leaving, two rows below, does
    // the reverse.
    QTest::newRow("participant joined, named")
        << u"GroupParticipantJoined"_s << QByteArray(R"([7,"C","Cem"])")
        << QByteArray(R"([["groupRoomEvents",{"participant":{"velkariCode":"C","name":"Cem"},"participantCode":null}]])");
    QTest::newRow("participant left without code")
        << u"GroupParticipantLeft"_s << QByteArray(R"([7])")
        << QByteArray(R"([["groupRoomEvents",{"type":"participantLeft","participantCode":"","participant":null}]])");
    // The arguments are room, sender code, sender name, kind and payload, in that order. The null
    // in third place keeps the later ones in position.
    QTest::newRow("group signal")
        << u"GroupSignal"_s << QByteArray(R"(["7","A",null,"offer","{}"])")
        << QByteArray(R"([["groupSignals",{"roomId":7,"fromCode":"A","fromName":null,"kind":"offer","payload":"{}"}]])");
    // With no arguments the sender name alone is null; the other texts are empty and the room id
    // is 0.
    QTest::newRow("group signal, nothing")
        << u"GroupSignal"_s << QByteArray("[]")
        << QByteArray(R"([["groupSignals",{"roomId":0,"fromCode":"","fromName":null,"kind":"","payload":""}]])");
    QTest::newRow("unknown event") << u"SomethingNew"_s << QByteArray("[1]") << QByteArray("[]");
    // The decoder takes the names as the service registers them; the hub
    // connection matches what the server sends without regard to case, as
    // SignalR clients do (test_realtime_scripted shows that path).
    QTest::newRow("decoder takes the registered spelling") << u"incomingcall"_s << QByteArray(R"(["VK1"])") << QByteArray("[]");
}

// Rows give a change as JSON, an event type handed in beside it, and the expected notification
// key. An id of the change is used as it stands; otherwise the key is a conversation key, a
// message key, or a seven-part key starting with the event type and conversation kind, where a
// missing kind is written as "null".
void changeKeysRows()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("eventType"); // empty: none given
    QTest::addColumn<QString>("key");

    // Three rows fix the order among the ids: changeId comes before id, and id before
    // notificationId.
    QTest::newRow("change id wins") << QByteArray(R"({"changeId":"c1","conversationKey":"k","messageId":1})") << QString() << u"c1"_s;
    QTest::newRow("id") << QByteArray(R"({"id":"i9","notificationId":"n"})") << QString() << u"i9"_s;
    QTest::newRow("notification id") << QByteArray(R"({"notificationId":7})") << QString() << u"7"_s;
    QTest::newRow("changeId before id") << QByteArray(R"({"id":"x","changeId":"y"})") << QString() << u"y"_s;
    // An empty change id counts as absent, so the search goes on to the conversation key.
    QTest::newRow("empty change id, conversation key") << QByteArray(R"({"changeId":"","conversationKey":"direct:AB"})")
                                                       << QString() << u"direct:AB"_s;
    QTest::newRow("message with sender code only") << QByteArray(R"({"messageId":7,"senderCode":"VK1"})") << QString()
                                                   << u"message:7::VK1:"_s;
    // Ids carry a letter: g for the group, s for the sender, r for the receiver. The sender's id
    // is preferred to the code, which is written without a letter when it stands in, as in the row
    // above.
    QTest::newRow("message with everything") << QByteArray(R"({"messageId":"7","senderId":3,"senderCode":"VK1","groupId":4,"receiverId":9})")
                                             << QString() << u"message:7:g4:s3:r9"_s;
    // A null messageId must not produce a key such as "message:null"; the seven-part form is used,
    // with X in fifth place as the sender.
    QTest::newRow("null message id is none") << QByteArray(R"({"messageId":null,"senderCode":"X"})") << QString()
                                             << u"refresh:null:::X::"_s;
    // The last part is the preview, "Selam", and the body "B" is ignored. The next row has no
    // preview, so there the body takes that place.
    QTest::newRow("preview") << QByteArray(R"({"eventType":"typing","conversationKind":"group","groupId":2,"senderId":5,"preview":"Selam","notificationBody":"B"})")
                             << QString() << u"typing:group::g2:s5::Selam"_s;
    QTest::newRow("body without preview") << QByteArray(R"({"conversationKind":"direct","senderCode":"AB","notificationBody":"B"})")
                                          << u"message.created"_s << u"message.created:direct:::AB::B"_s;
    QTest::newRow("nothing") << QByteArray("{}") << QString() << u"refresh:null:::::"_s;
    // An empty type is the same as none, and both end as "refresh".
    QTest::newRow("empty event type in the object") << QByteArray(R"({"eventType":""})") << QString() << u"refresh:null:::::"_s;
    QTest::newRow("given type wins") << QByteArray(R"({"eventType":"x"})") << u"message.created"_s
                                     << u"message.created:null:::::"_s;
    // An array has no fields to read, so the key matches that of an empty object, with the given
    // type kept.
    QTest::newRow("not an object") << QByteArray("[1,2]") << u"message.created"_s << u"message.created:null:::::"_s;
    // Spelling matters here, in contrast to the participant lists above, which accept VelkariCode
    // as well as velkariCode.
    QTest::newRow("upper-case keys are not read") << QByteArray(R"({"ChangeId":"c","MessageId":3})") << QString()
                                                  << u"refresh:null:::::"_s;
}

} // namespace velkari::test
