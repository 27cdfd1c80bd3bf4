// The payload texts of call and room signals: what is written, and how JSON,
// bare SDP or candidate lines and broken text are read.
#include "models/api_exception.h"
#include "voice/voice_payload.h"

#include <QTest>

using namespace velkari;
using webrtc::IceCandidate;
using webrtc::SessionDescription;

// Calls the encode, decode and require helpers directly with literal texts, so no server or media
// engine is involved. A slot ending in _data builds a table, and Qt Test runs the slot of the same
// name once for each of its rows.
class VoicePayloadTest : public QObject {
    Q_OBJECT
private slots:
    // Whole strings are compared, so key order, spacing and escapes are fixed here along with the
    // values.
    void encodesInTheWireOrder()
    {
        QCOMPARE(_encodeDescription({"offer", "v=0\r\n"}),
                 QStringLiteral("{\"type\":\"offer\",\"sdp\":\"v=0\\r\\n\"}"));
        // Unset strings are written as JSON null, not as "", and their keys stay in the text.
        QCOMPARE(_encodeDescription({}), QStringLiteral("{\"type\":null,\"sdp\":null}"));
        QCOMPARE(
            _encodeCandidate({"candidate:1 1 UDP 1 127.0.0.1 9 typ host", "0", 0}),
            QStringLiteral(
                "{\"candidate\":\"candidate:1 1 UDP 1 127.0.0.1 9 typ host\",\"sdpMid\":\"0\",\"sdpMLineIndex\":0}"));
        QCOMPARE(_encodeCandidate({"c", QString(), 1}),
                 QStringLiteral("{\"candidate\":\"c\",\"sdpMid\":null,\"sdpMLineIndex\":1}"));
    }

    void descriptionsRoundTripAndBareSdpIsAccepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sdp");
        // The text comes from the encoder, which makes this row the round trip. Its type "answer"
        // differs from the fallback "offer", so it can only have been read from the text.
        QTest::newRow("json") << _encodeDescription({"answer", "v=0"}) << "answer"
                              << "v=0";
        QTest::newRow("json without type") << "{\"sdp\":\"v=0\"}"
                                           << "offer"
                                           << "v=0";
        QTest::newRow("bare sdp") << "v=0\r\no=- 1 2 IN IP4 0.0.0.0\r\n"
                                  << "offer"
                                  << "v=0\r\no=- 1 2 IN IP4 0.0.0.0\r\n";
        // Text that starts like JSON but does not parse is kept whole as the SDP instead of
        // raising an error.
        QTest::newRow("broken json") << "{\"sdp\":"
                                     << "offer"
                                     << "{\"sdp\":";
        QTest::newRow("empty") << ""
                               << "offer"
                               << "";
    }

    void descriptionsRoundTripAndBareSdpIsAccepted()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, sdp);
        // The second argument is the type used when the text itself names none.
        const SessionDescription d = _decodeDescription(text, "offer");
        QCOMPARE(d.type, type);
        QCOMPARE(d.sdp, sdp);
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("mid");
        QTest::addColumn<int>("index");
        QTest::newRow("json") << _encodeCandidate({"candidate:x", "audio0", 2}) << "candidate:x"
                              << "audio0" << 2;
        QTest::newRow("no index") << "{\"candidate\":\"candidate:x\",\"sdpMid\":\"0\"}"
                                  << "candidate:x"
                                  << "0" << 0;
        // A numeric string is converted, so "1" gives index 1. The absent sdpMid is expected to
        // come back empty.
        QTest::newRow("index as text") << "{\"candidate\":\"c\",\"sdpMLineIndex\":\"1\"}"
                                       << "c" << QString() << 1;
        // An index that cannot be converted becomes 0, the same as a missing one, and the
        // candidate is still used.
        QTest::newRow("index not a number") << "{\"candidate\":\"c\",\"sdpMLineIndex\":\"x\"}"
                                            << "c" << QString() << 0;
        QTest::newRow("bare line") << "candidate:1 1 UDP 1 1.2.3.4 5 typ host"
                                   << "candidate:1 1 UDP 1 1.2.3.4 5 typ host" << QString() << 0;
    }

    void candidates()
    {
        QFETCH(QString, text);
        QFETCH(QString, candidate);
        QFETCH(QString, mid);
        QFETCH(int, index);
        const IceCandidate c = _decodeCandidate(text);
        QCOMPARE(c.candidate, candidate);
        // Where no mid is expected, null and empty both pass; the exact text is compared only when
        // the row names one.
        QCOMPARE(c.sdpMid.isEmpty(), mid.isEmpty());
        if (!mid.isEmpty())
            QCOMPARE(c.sdpMid, mid);
        QCOMPARE(c.sdpMLineIndex, index);
    }

    void missingPayloadIsRefused()
    {
        QCOMPARE(_requirePayload(QStringLiteral("x")), QStringLiteral("x"));
        // Missing comes in two forms: no value at all, and a value that holds a null QString. Both
        // must throw.
        for (const std::optional<QString> &missing : {std::optional<QString>(), std::optional<QString>(QString())}) {
            try {
                _requirePayload(missing);
                // Reached only when nothing was thrown; QFAIL then records the failure and leaves
                // the test.
                QFAIL("no failure");
            } catch (const ApiException &e) {
                QCOMPARE(e.message(), QStringLiteral("Gelen arama verisi eksik."));
            }
        }
        // Unlike _requirePayload, decoding does not throw here. An absent payload and valid JSON
        // that is an array, not an object, both give an empty result.
        QVERIFY(_decodePayload(std::nullopt).isEmpty());
        QVERIFY(_decodePayload(QStringLiteral("[1,2]")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(VoicePayloadTest)
#include "test_voice_payload.moc"
