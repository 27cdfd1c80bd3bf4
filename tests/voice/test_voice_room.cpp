// Group voice rooms through the development server's hub: three users joining
// one after another, one leaving, colliding offers, signals that are not ours.
#include "../realtime/log_capture.h"
#include "voice_fixture.h"

#include <algorithm>
#include <glib.h>

using namespace voicefixture;
using velkari::test::runTask;
using webrtc::MediaDevices;

class VoiceRoomTest : public QObject {
    Q_OBJECT
    World m_world;
    qint64 m_roomId = 0;

    static void verifyEveryoneHears(const std::vector<std::pair<User *, VoiceCallSession *>> &members)
    {
        for (const auto &listener : members)
            for (const auto &speaker : members)
                if (listener.first != speaker.first)
                    VOICE_HEARS(*listener.second, speaker.first->code, speaker.first->toneHz, 30000);
    }

    // Everyone leaves (a session that left already does nothing) and nothing stays open.
    static void leaveAndRelease(std::initializer_list<VoiceCallSession *> sessions)
    {
        for (VoiceCallSession *session : sessions)
            runTask(session->end(), 20s);
        for (VoiceCallSession *session : sessions)
            session->dispose();
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
    }

private slots:
    void initTestCase()
    {
        g_thread_pool_set_max_unused_threads(0);
        QVERIFY(m_world.start(3));
        m_roomId = m_world.createRoom();
        QVERIFY(m_roomId > 0);
    }

    void threeJoinOneLeavesTheOthersKeepPlaying()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        User &c = m_world[2];
        velkari::test::LogCapture log;
        auto sa = a.session();
        auto sb = b.session();
        auto sc = c.session();

        runTask(sa->joinGroupRoom(m_roomId), 30s);
        QCOMPARE(sa->status(), QStringLiteral("Sesli odadasın"));
        QVERIFY(sa->participants().isEmpty()); // an empty room: no peer yet
        runTask(sb->joinGroupRoom(m_roomId), 30s);
        VOICE_HEARS(*sa, b.code, b.toneHz, 30000);
        runTask(sc->joinGroupRoom(m_roomId), 30s);
        verifyEveryoneHears({{&a, sa.get()}, {&b, sb.get()}, {&c, sc.get()}});
        if (QTest::currentTestFailed())
            return; // the first miss says it all
        QCOMPARE(sa->participants().size(), 2);
        QCOMPARE(log.count(QStringLiteral("Group offer collision")), 0); // B offered to A; C to A and B

        // A second join of an active session does nothing.
        runTask(sa->joinGroupRoom(m_roomId + 1));
        QCOMPARE(sa->roomId(), std::optional<qint64>(m_roomId));

        // Signals for another room, or without a sender, are ignored.
        const QString before = sb->status();
        emit b.realtime->groupSignals(GroupVoiceSignal(m_roomId + 1, a.code, a.name, "offer", "v=0"));
        emit b.realtime->groupSignals(GroupVoiceSignal(m_roomId, QString(), a.name, "offer", "v=0"));
        QTest::qWait(200);
        QCOMPARE(sb->status(), before);
        QVERIFY(!sb->error());

        // C leaves: A and B keep hearing each other.
        runTask(sc->end(), 20s);
        QVERIFY(sc->isClosed());
        QTRY_COMPARE_WITH_TIMEOUT(sa->participants().size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sb->participants().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!sa->rendererFor(c.code)->level().receiving, 10000);
        VOICE_HEARS(*sa, b.code, b.toneHz, 10000);
        VOICE_HEARS(*sb, a.code, a.toneHz, 10000);
        QVERIFY2(!sa->error() && !sb->error(), qPrintable(sa->error().value_or(sb->error().value_or(QString()))));

        leaveAndRelease({sa.get(), sb.get(), sc.get()});
    }

    // A server that counts the user among the room's participants must not
    // make the client offer to itself.
    void ownCodeInTheParticipantListIsSkipped()
    {
        User &a = m_world[0];
        auto sa = a.session();
        runTask(sa->joinGroupRoom(m_roomId), 30s);
        const VoiceRoomParticipant self(a.code, a.name);
        emit a.realtime->groupRoomEvents(GroupVoiceRoomEvent::participants(m_roomId, {self}));
        emit a.realtime->groupRoomEvents(GroupVoiceRoomEvent::participantJoined(m_roomId, self));
        emit a.realtime->groupSignals(GroupVoiceSignal(m_roomId, a.code, a.name, "offer", "v=0"));
        // Each handler stores a participant before its first wait, so none was.
        QVERIFY(sa->participants().isEmpty());
        QVERIFY(!sa->rendererFor(a.code));
        QVERIFY(!sa->error());
        leaveAndRelease({sa.get()});
    }

    void simultaneousJoinsRecoverFromCollidingOffers()
    {
        // Both hub connections are in the room already, so each session's join
        // lists the other one: both offer at once, and the offers cross.
        User &a = m_world[0];
        User &b = m_world[1];
        velkari::test::LogCapture log;
        runTask(a.realtime->joinGroupRoom(m_roomId));
        runTask(b.realtime->joinGroupRoom(m_roomId));
        auto sa = a.session();
        auto sb = b.session();
        QCoro::Task<void> joinA = sa->joinGroupRoom(m_roomId);
        QCoro::Task<void> joinB = sb->joinGroupRoom(m_roomId);
        runTask(std::move(joinA), 30s);
        runTask(std::move(joinB), 30s);
        VOICE_HEARS(*sa, b.code, b.toneHz, 30000);
        VOICE_HEARS(*sb, a.code, a.toneHz, 30000);
        qInfo("offer collisions seen: %d", log.count(QStringLiteral("Group offer collision")));
        QVERIFY2(!sa->error() && !sb->error(), qPrintable(sa->error().value_or(sb->error().value_or(QString()))));
        leaveAndRelease({sa.get(), sb.get()});
    }

    void offersThatCrossAreSettledTheSameWayOnBothSides()
    {
        // A's signals to B are held back until B's own offer is out, so both
        // sides certainly hold an offer when the other's arrives: exactly one
        // keeps its offer and the other gives way.
        User &a = m_world[0];
        User &b = m_world[1];
        velkari::test::LogCapture log;
        QObject scope;
        QList<GroupVoiceSignal> heldForB;
        connect(b.realtime.get(), &RealtimeService::groupSignals, &scope, [&](const GroupVoiceSignal &signal) {
            if (signal.fromCode() == a.code)
                heldForB.append(signal);
        });
        bool offerReachedA = false;
        connect(a.realtime.get(), &RealtimeService::groupSignals, &scope, [&](const GroupVoiceSignal &signal) {
            offerReachedA = offerReachedA || (signal.fromCode() == b.code && signal.kind() == QStringLiteral("offer"));
        });

        runTask(b.realtime->joinGroupRoom(m_roomId)); // B's connection is there, its session not yet
        auto sa = a.session();
        runTask(sa->joinGroupRoom(m_roomId), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(heldForB.cbegin(), heldForB.cend(),
                        [](const GroupVoiceSignal &s) { return s.kind() == QStringLiteral("offer"); }),
            10000);
        auto sb = b.session();
        runTask(sb->joinGroupRoom(m_roomId), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(offerReachedA, 10000);
        const QList<GroupVoiceSignal> late = heldForB;
        for (const GroupVoiceSignal &signal : late)
            emit b.realtime->groupSignals(signal);

        VOICE_HEARS(*sa, b.code, b.toneHz, 30000);
        VOICE_HEARS(*sb, a.code, a.toneHz, 30000);
        QCOMPARE(log.count(QStringLiteral("Group offer collision: own offer kept")), 1);
        QCOMPARE(log.count(QStringLiteral("Group offer collision recovered")), 1);
        QVERIFY2(!sa->error() && !sb->error(), qPrintable(sa->error().value_or(sb->error().value_or(QString()))));
        leaveAndRelease({sa.get(), sb.get()});
    }
};

QTEST_GUILESS_MAIN(VoiceRoomTest)
#include "test_voice_room.moc"
