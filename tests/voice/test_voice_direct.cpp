// Direct calls between two sessions through the development server's hub,
// with a test tone as each microphone: audio both ways, mute, volume, reject,
// the end by either side, and the failures of a start.
#include "../realtime/log_capture.h"
#include "voice/voice_payload.h"
#include "voice_fixture.h"
#include "webrtc/remote_audio_stream.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <glib.h>

using namespace voicefixture;
using velkari::test::runTask;
using webrtc::MediaDevices;

// The tests share one World of two users and open fresh sessions for each call. In the tests with
// two sessions, connectCall() carries the call from A's start to B's answer; the tests that need a
// refused, silent or rejected call act for B directly on its realtime service. Audio is proved by
// listening for each user's own tone at the other side. The pipeline count belongs to the whole
// process, not to a session, so a test has to bring it back to 0 before the next one measures it.
class VoiceDirectTest : public QObject {
    Q_OBJECT
    World m_world;

    // A calls B; B answers the "IncomingCall" it received (or `transform` of it).
    void connectCall(VoiceCallSession &caller, VoiceCallSession &callee,
                     const std::function<DirectCallSignal(DirectCallSignal)> &transform = {})
    {
        // The sessions passed in must belong to these users in this order: caller to m_world[0],
        // callee to m_world[1]. The checks on fromCode() and peerCode() below depend on it.
        User &a = m_world[0];
        User &b = m_world[1];
        // Signals recorded in an earlier test would otherwise satisfy the wait for "IncomingCall"
        // at once, and B would answer an old offer.
        b.direct.clear();
        runTask(caller.startDirect(b.asAppUser()), 30s);
        QCOMPARE(caller.status(), QStringLiteral("Arama gönderildi"));
        // The hub delivers the signal to B separately from the completion of startDirect(), so its
        // arrival is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        DirectCallSignal incoming = *b.lastOfType(QStringLiteral("IncomingCall"));
        QCOMPARE(incoming.fromCode(), a.code);
        // An empty std::function tests false and leaves the signal as received. The transform runs
        // before answerDirect(), so it can also make things happen at the caller while no answer
        // exists yet.
        if (transform)
            incoming = transform(incoming);
        runTask(callee.answerDirect(incoming), 30s);
        // A failed answer is reported through error(), not thrown through runTask(), so it has to
        // be checked here.
        QVERIFY2(!callee.error(), qPrintable(callee.error().value_or(QString())));
        QCOMPARE(callee.peerCode(), std::optional<QString>(a.code));
    }

private slots:
    void initTestCase()
    {
        // With a limit of 0, GLib keeps no idle pool threads for reuse.
        // disposeLeavesNoPipelineThreadOrFile() compares resource counts, which kept threads would
        // disturb.
        g_thread_pool_set_max_unused_threads(0);
        QVERIFY(m_world.start(2));
    }

    // The row chooses more than who hangs up: "caller ends" also runs the volume steps, and
    // "callee ends" the mute steps. Both rows are needed to cover the two features.
    void callCarriesAudioBothWaysWithMuteAndVolume_data()
    {
        QTest::addColumn<bool>("callerEnds");
        QTest::newRow("caller ends") << true;
        QTest::newRow("callee ends") << false;
    }

    void callCarriesAudioBothWaysWithMuteAndVolume()
    {
        QFETCH(bool, callerEnds);
        User &a = m_world[0];
        User &b = m_world[1];
        auto caller = a.session();
        auto callee = b.session();
        connectCall(*caller, *callee);
        // Each user's microphone is a tone of its own frequency, so hearing a.toneHz at B shows
        // that the sound really came from A. The long time-out includes the time to connect.
        VOICE_HEARS(*callee, a.code, a.toneHz, 20000);
        VOICE_HEARS(*caller, b.code, b.toneHz, 20000);
        // Either text counts as connected, so the check does not depend on which of the two the
        // caller has reached by now.
        QVERIFY(caller->status() == QStringLiteral("Bağlantı kuruldu")
                || caller->status() == QStringLiteral("Ses bağlantısı aktif"));
        // The list holds the other side only; a session does not list its own user.
        QCOMPARE(caller->participants(), QList<VoiceRoomParticipant>{VoiceRoomParticipant(b.code, b.name)});
        QCOMPARE(callee->participants(), QList<VoiceRoomParticipant>{VoiceRoomParticipant(a.code, a.name)});
        QCOMPARE(caller->remoteRenderers().size(), 1);
        QVERIFY(caller->active() && callee->active());

        if (!callerEnds) {
            // Mute silences A at B; unmute brings it back.
            runTask(caller->toggleMute());
            QVERIFY(caller->muted());
            VOICE_SILENT(*callee, a.code, 5000);
            // Mute must stop only A's sending; what A receives goes on.
            VOICE_HEARS(*caller, b.code, b.toneHz, 5000);
            runTask(caller->toggleMute());
            QVERIFY(!caller->muted());
            VOICE_HEARS(*callee, a.code, a.toneHz, 5000);
        } else {
            // Changes in one turn of the loop make one notification after it.
            QCoreApplication::sendPostedEvents(callee.get(), QEvent::MetaCall);
            // The spy is created after the pending MetaCall events are delivered, so a
            // notification left over from connecting is not counted below.
            QSignalSpy calleeChanged(callee.get(), &VoiceCallSession::changed);
            // A QCoro task starts running when it is called, so the three changes are made in
            // order here, without a turn of the event loop between them.
            QCoro::Task<void> louder = callee->setParticipantVolume(a.code, 0.9);
            QCoro::Task<void> quieter = callee->setParticipantVolume(a.code, 0.2);
            // A volume of 0 silences only that participant, at that side.
            QCoro::Task<void> silent = callee->setParticipantVolume(a.code, -3);
            // Still 0 because the notification is posted, not emitted inside the setter.
            // Delivering the posted events by hand then yields one signal for the three changes.
            QCOMPARE(calleeChanged.size(), 0);
            QCoreApplication::sendPostedEvents(callee.get(), QEvent::MetaCall);
            QCOMPARE(calleeChanged.size(), 1);
            // The last change wins and is limited at the bottom: 0.9, then 0.2, then -3, which is
            // stored as 0.0.
            QCOMPARE(callee->volumeFor(a.code), 0.0);
            VOICE_SILENT(*callee, a.code, 5000);
            VOICE_HEARS(*caller, b.code, b.toneHz, 5000);
            runTask(callee->setParticipantVolume(a.code, 0.5));
            VOICE_HEARS(*callee, a.code, a.toneHz, 5000);
        }

        VoiceCallSession &ender = callerEnds ? *caller : *callee;
        VoiceCallSession &other = callerEnds ? *callee : *caller;
        // The server's counter runs on across calls, so only the difference from this value says
        // anything about this call.
        const int endCalls = m_world.server->hubInvocations(QStringLiteral("EndCall"));
        runTask(ender.end(), 20s);
        QCOMPARE(m_world.server->hubInvocations(QStringLiteral("EndCall")), endCalls + 1);
        QVERIFY(ender.isClosed() && !ender.active());
        // The other side learns of the end through the hub, so its status is polled, while the
        // ender's state is checked directly after end() completes.
        QTRY_COMPARE_WITH_TIMEOUT(other.status(), QStringLiteral("Arama sonlandı"), 10000);
        QVERIFY(other.isClosed() && !other.active());
        QVERIFY(ender.remoteRenderers().isEmpty() && other.remoteRenderers().isEmpty());
        // Microphones and every pipeline released, without dispose().
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        // A later end() of the other side signals again and releases nothing more.
        runTask(other.end(), 20s);
        // Exactly two more than the start value: one from each explicit end(). With a start value
        // of 4 this expects 6; a 7 would mean that the other side had also signalled by itself
        // when it was told of the end.
        QCOMPARE(m_world.server->hubInvocations(QStringLiteral("EndCall")), endCalls + 2);
        QCOMPARE(other.status(), QStringLiteral("Arama sonlandı"));
        caller->dispose();
        callee->dispose();
    }

    void voiceProcessingFollowsTheConfig_data()
    {
        QTest::addColumn<bool>("processing");
        QTest::newRow("on (the default)") << true;
        QTest::newRow("off") << false;
    }

    void voiceProcessingFollowsTheConfig()
    {
        QFETCH(bool, processing);
        User &a = m_world[0];
        User &b = m_world[1];
        webrtc::AudioConfig config = webrtc::AudioConfig::testTone(a.toneHz);
        // Guards the default that the name of the first row and the callee's plain session() rely
        // on.
        QVERIFY(config.voiceProcessing);
        config.voiceProcessing = processing;
        // The capture must exist before the sessions open their microphones, since the counts
        // below are taken from the lines logged at that moment.
        velkari::test::LogCapture log;
        auto caller = a.session(config);
        auto callee = b.session();
        connectCall(*caller, *callee);
        VOICE_HEARS(*callee, a.code, a.toneHz, 20000);
        VOICE_HEARS(*caller, b.code, b.toneHz, 20000);
        // Counts the microphone lines with the given ending. With processing off, the callee gives
        // one "open with voice processing" and the caller one "open without processing"; with it
        // on, the counts are 2 and 0. The sum is 2 in both rows, so a microphone opened twice
        // would fail too.
        const auto opened = [&log](const char *how) {
            int n = 0;
            for (const QString &line : log.lines(QStringLiteral("microphone-")))
                n += line.endsWith(QLatin1String(how)) ? 1 : 0;
            return n;
        };
        // The callee keeps the default; the caller asks for processing only when on.
        QCOMPARE(opened("open with voice processing"), processing ? 2 : 1);
        QCOMPARE(opened("open without processing"), processing ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("Advanced microphone constraints skipped")), 0);
        runTask(caller->end(), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        caller->dispose();
        callee->dispose();
    }

    // Walks through the inputs that decide microphoneOpen(): the mode, the key, the user's mute
    // and the end of the call. Each step changes one input and, in most cases, checks the flag and
    // then the sound at the callee, so the flag cannot drift from what is really sent.
    void pushToTalkOpensTheMicrophoneOnlyWhileHeld()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        auto caller = a.session();
        auto callee = b.session();
        QVERIFY(!caller->pushToTalk()); // off by default
        // Set before the call starts, so the microphone must be closed from the first moment and
        // not only after a key release.
        caller->setPushToTalk(true);
        connectCall(*caller, *callee);
        // Push-to-talk closes only the sending direction. This also shows that the call is
        // connected before silence is expected at the callee.
        VOICE_HEARS(*caller, b.code, b.toneHz, 20000);
        // A closed microphone sends silence (so the other side tells it from
        // a dead path): the callee hears the caller, and hears nothing.
        QVERIFY(!caller->microphoneOpen());
        VOICE_SILENT(*callee, a.code, 10000);

        caller->setTalking(true);
        QVERIFY(caller->microphoneOpen());
        VOICE_HEARS(*callee, a.code, a.toneHz, 5000);
        caller->setTalking(false);
        QVERIFY(!caller->microphoneOpen());
        VOICE_SILENT(*callee, a.code, 5000);

        // The user's own mute wins over the key, both ways round.
        runTask(caller->toggleMute());
        caller->setTalking(true);
        QVERIFY(!caller->microphoneOpen());
        runTask(caller->ensureMicrophoneActive()); // what a window activation does
        QVERIFY(!caller->microphoneOpen());
        VOICE_SILENT(*callee, a.code, 5000);
        runTask(caller->toggleMute());
        // The key has been held since before the unmute, so the microphone opens without a new
        // press.
        QVERIFY(caller->microphoneOpen());
        VOICE_HEARS(*callee, a.code, a.toneHz, 5000);

        // Turned off during the call: the microphone is open without the key.
        caller->setTalking(false);
        // Closing it by the key first makes the next check meaningful: the microphone can then
        // open only because the mode was switched off.
        QVERIFY(!caller->microphoneOpen());
        caller->setPushToTalk(false);
        QVERIFY(caller->microphoneOpen());
        VOICE_HEARS(*callee, a.code, a.toneHz, 5000);

        runTask(caller->end(), 20s);
        // Neither mute nor push-to-talk is on here, so it is the end of the call that closes the
        // microphone.
        QVERIFY(!caller->microphoneOpen());
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        caller->dispose();
        callee->dispose();
    }

    void rejectedCallReleasesTheMedia()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        // Only A gets a session. B refuses through its realtime service, naming the caller by
        // code, so the pipelines counted below are all A's.
        auto caller = a.session();
        b.direct.clear();
        runTask(caller->startDirect(b.asAppUser()), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        runTask(b.realtime->rejectCall(a.code));
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), QStringLiteral("Arama reddedildi"), 10000);
        // Refused: the microphone and the peer go at once, as after an end.
        QVERIFY(caller->isClosed() && !caller->active() && !caller->microphoneOpen());
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        // Ending afterwards still signals "EndCall" (the hub accepts it and,
        // the call being over, relays nothing).
        velkari::test::LogCapture log;
        const int endCalls = m_world.server->hubInvocations(QStringLiteral("EndCall"));
        runTask(caller->end(), 20s);
        QCOMPARE(m_world.server->hubInvocations(QStringLiteral("EndCall")), endCalls + 1);
        // Together with the counter above, this shows that the late signal reached the hub and was
        // not dropped with a log line.
        QCOMPARE(log.count(QStringLiteral("Voice session end signal skipped")), 0);
        QVERIFY(caller->isClosed());
        // A later end() must not replace the reason the call was over with "Arama sonlandı".
        QCOMPARE(caller->status(), QStringLiteral("Arama reddedildi"));
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        caller->dispose();
    }

    // libwebrtc answers a line it cannot take with port 0: the call carries no
    // audio, so it must end instead of showing "connected".
    void answerRefusingOurAudioEndsTheCall()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        auto caller = a.session();
        // Also needed for the wait on "CallEnded" further down, which a signal from an earlier
        // call would satisfy.
        b.direct.clear();
        runTask(caller->startDirect(b.asAppUser()), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        const webrtc::SessionDescription offer
            = _decodeDescription(b.lastOfType(QStringLiteral("IncomingCall"))->payload(), QStringLiteral("offer"));
        // The answer is built from A's own offer so that its media sections match the offer in
        // number and order, as SDP requires of an answer.
        QString refusal = offer.sdp;
        // Port 0 refuses the audio section, and a refused section may not stay in the BUNDLE
        // group, so the group is emptied. "actpass" is valid only in an offer; an answer must pick
        // a role. The ssrc lines go because this side sends nothing.
        refusal.replace(QRegularExpression(QStringLiteral("m=audio 9 ")), QStringLiteral("m=audio 0 "))
            .replace(QStringLiteral("a=setup:actpass"), QStringLiteral("a=setup:active"))
            .replace(QRegularExpression(QStringLiteral("a=group:BUNDLE [^\r\n]*")), QStringLiteral("a=group:BUNDLE"))
            .replace(QRegularExpression(QStringLiteral("a=ssrc:[^\r\n]*\r\n")), QString());
        const int endCalls = m_world.server->hubInvocations(QStringLiteral("EndCall"));
        runTask(b.realtime->answerCall(a.code, _encodeDescription({QStringLiteral("answer"), refusal})));
        QTRY_VERIFY_WITH_TIMEOUT(caller->isClosed(), 10000);
        QCOMPARE(caller->status(), QStringLiteral("Ses bağlantısı kurulamadı"));
        QCOMPARE(caller->error(), std::optional<QString>(QStringLiteral("Karşı taraf ses bağlantısını kabul etmedi.")));
        // The test never calls end() here: the caller has to signal the hub by itself, exactly
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(m_world.server->hubInvocations(QStringLiteral("EndCall")), endCalls + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("CallEnded")).has_value(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000); // the microphone too
        caller->dispose();
    }

    // An answer whose side never sends a candidate: ICE cannot connect. The
    // call says "Bağlanıyor…" until the limit, then ends with the reason,
    // releases the microphone and tells the other side.
    void callThatNeverConnectsEndsWithTheReason()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        auto caller = a.session();
        // Shortens only the connect limit; the other limits keep their defaults. The 10 s wait for
        // isClosed() below leaves ample room for 1.5 s.
        caller->setLimits({.connect = 1500ms});
        QStringList statuses;
        // Connected before startDirect(), so the list holds every status change of the call,
        // including ones that pass too quickly to be polled.
        connect(caller.get(), &VoiceCallSession::statusChanged, caller.get(),
                [&statuses, s = caller.get()] { statuses.append(s->status()); });
        b.direct.clear();
        runTask(caller->startDirect(b.asAppUser()), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
        const webrtc::SessionDescription offer
            = _decodeDescription(b.lastOfType(QStringLiteral("IncomingCall"))->payload(), QStringLiteral("offer"));
        // Unlike the refusal test, the audio section stays accepted and only the role is set. The
        // description itself is therefore usable, and the end must come from the connect limit,
        // with a different error text.
        QString silentAnswer = offer.sdp;
        silentAnswer.replace(QStringLiteral("a=setup:actpass"), QStringLiteral("a=setup:active"));
        const int endCalls = m_world.server->hubInvocations(QStringLiteral("EndCall"));
        runTask(b.realtime->answerCall(a.code, _encodeDescription({QStringLiteral("answer"), silentAnswer})));
        QTRY_VERIFY_WITH_TIMEOUT(caller->isClosed(), 10000);
        QCOMPARE(caller->status(), QStringLiteral("Ses bağlantısı kurulamadı"));
        QCOMPARE(
            caller->error(),
            std::optional<QString>(QStringLiteral("Ses bağlantısı kurulamadı: ağ doğrudan bağlantıya izin vermiyor.")));
        QVERIFY2(statuses.contains(QStringLiteral("Bağlanıyor…")), qPrintable(statuses.join(" > ")));
        // Neither connected text may appear even briefly, which only the recorded list can show;
        // the final status would hide it.
        QVERIFY2(!statuses.contains(QStringLiteral("Bağlantı kuruldu"))
                     && !statuses.contains(QStringLiteral("Ses bağlantısı aktif")),
                 qPrintable(statuses.join(" > ")));
        QTRY_COMPARE_WITH_TIMEOUT(m_world.server->hubInvocations(QStringLiteral("EndCall")), endCalls + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(b.lastOfType(QStringLiteral("CallEnded")).has_value(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000); // the microphone too
        caller->dispose();
    }

    // A muted microphone still sends (silence): the other side does not take
    // it for a dead path, however long the mute lasts.
    void mutedMicrophoneIsNoDeadPath()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        auto caller = a.session();
        auto callee = b.session();
        // Set on the callee because it is the side that receives from the muted microphone. A gap
        // of 1 s lets about 3 s of mute go well past it.
        callee->setLimits({.mediaGap = 1000ms});
        connectCall(*caller, *callee);
        VOICE_HEARS(*callee, a.code, a.toneHz, 20000);
        // The active status must be reached before recording begins; otherwise its own arrival
        // would land in the list that has to stay empty.
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Ses bağlantısı aktif"), 5000);
        QStringList statuses;
        connect(callee.get(), &VoiceCallSession::statusChanged, callee.get(),
                [&statuses, s = callee.get()] { statuses.append(s->status()); });
        runTask(caller->toggleMute());
        VOICE_SILENT(*callee, a.code, 5000);
        // Three times the gap's worth of packets (50 a second) while muted.
        webrtc::RemoteAudioStream *stream = callee->rendererFor(a.code)->source();
        QVERIFY(stream);
        // Taken only after the silence is confirmed, so the packets counted from here on were
        // received during the mute.
        const quint64 muted = stream->receivedCount();
        QTRY_VERIFY_WITH_TIMEOUT(stream->receivedCount() > muted + 150, 10000);
        // Lets a status change that is already queued arrive before the list is checked.
        QCoreApplication::processEvents();
        QVERIFY2(statuses.isEmpty(), qPrintable(statuses.join(" > ")));
        QCOMPARE(callee->status(), QStringLiteral("Ses bağlantısı aktif"));
        runTask(caller->end(), 20s);
        // The callee closes through the caller's signal. Waiting for that before dispose() lets
        // the normal end run its course.
        QTRY_VERIFY_WITH_TIMEOUT(callee->isClosed(), 10000);
        caller->dispose();
        callee->dispose();
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
    }

    void earlyAndBareSdpAreHandled()
    {
        // The offer reaches the callee as bare SDP text, and the caller gets a
        // candidate of the callee before the answer: it waits in the queue.
        User &a = m_world[0];
        User &b = m_world[1];
        velkari::test::LogCapture log;
        auto caller = a.session();
        auto callee = b.session();
        RealtimeService *callerHub = a.realtime.get();
        const QString bCode = b.code;
        // The transform runs between the arrival of the offer and B's answer, the one point where
        // a candidate is certain to be early for the caller.
        connectCall(*caller, *callee, [callerHub, bCode](DirectCallSignal incoming) {
            const webrtc::SessionDescription offer = _decodeDescription(incoming.payload(), QStringLiteral("offer"));
            // Before the answer is sent: a candidate line from B overtakes it.
            const QString line = QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 9 typ host");
            // Emitting the service's own signal gives the caller the candidate as if the hub had
            // delivered it from B.
            emit callerHub->directSignals(DirectCallSignal(QStringLiteral("IceCandidate"), bCode, std::nullopt,
                                                           _encodeCandidate({line, QStringLiteral("0"), 0})));
            // Type and sender are kept and only the payload changes, from the encoded description
            // to its plain SDP text, which answerDirect() must accept as well.
            return DirectCallSignal(incoming.type(), incoming.fromCode(), incoming.fromName(), offer.sdp);
        });
        VOICE_HEARS(*callee, a.code, a.toneHz, 20000);
        VOICE_HEARS(*caller, b.code, b.toneHz, 20000);
        // At least one, not exactly one, because real candidates from B may also arrive early. The
        // next check makes sure that the queued ones were applied later and not skipped.
        QVERIFY(log.count(QStringLiteral("Direct ICE candidate queued")) >= 1);
        QCOMPARE(log.count(QStringLiteral("Direct ICE candidate flush skipped")), 0);
        runTask(caller->end(), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        caller->dispose();
        callee->dispose();
    }

    void failedStartsLeaveNothingOpen()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        {
            webrtc::AudioConfig missing = webrtc::AudioConfig::testTone(a.toneHz);
            // Makes opening the microphone fail, so the start stops on A's side. runTask() still
            // returns normally, and the failure is read from error() and status().
            missing.source = webrtc::AudioConfig::Source::Missing;
            auto session = a.session(missing);
            runTask(session->startDirect(b.asAppUser()), 30s);
            QCOMPARE(
                session->error(),
                std::optional<QString>(QStringLiteral("Mikrofon açılamadı. Uygulama mikrofon iznini kontrol et.")));
            QCOMPARE(session->status(), QStringLiteral("Bağlantı kurulamadı"));
            QVERIFY(!session->active() && session->isClosed());
            // Checked without waiting: when the failed start completes, no pipeline may be left.
            QCOMPARE(MediaDevices::livePipelineCount(), 0);
            session->dispose();
        }
        {
            auto session = b.session();
            // The signal is built without a payload, so there is no offer to answer.
            runTask(session->answerDirect(DirectCallSignal(QStringLiteral("IncomingCall"), a.code, a.name)), 30s);
            QCOMPARE(session->error(), std::optional<QString>(QStringLiteral("Gelen arama verisi eksik.")));
            QCOMPARE(session->status(), QStringLiteral("Bağlantı kurulamadı"));
            QVERIFY(!session->active());
            QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
            // The status and the error survive the release.
            runTask(session->disposeSession());
            QCOMPARE(session->error(), std::optional<QString>(QStringLiteral("Gelen arama verisi eksik.")));
            session->dispose();
        }
    }

    void disposeLeavesNoPipelineThreadOrFile()
    {
        User &a = m_world[0];
        User &b = m_world[1];
        // Idle pool threads are ended first, and the pause gives threads of earlier tests time to
        // exit. Counted too early, they would raise the baseline and could hide a leak.
        g_thread_pool_stop_unused_threads();
        QTest::qWait(500);
        const ResourceCount before = ResourceCount::now();
        {
            // The block destroys both sessions before the second count, so what they own must be
            // gone by then.
            auto caller = a.session();
            auto callee = b.session();
            connectCall(*caller, *callee);
            VOICE_HEARS(*callee, a.code, a.toneHz, 20000);
            QSignalSpy changed(caller.get(), &VoiceCallSession::changed);
            // Disposed in the middle of a running call, without end(), so dispose() alone has to
            // release everything.
            caller->dispose();
            callee->dispose();
            // Change notifications are posted, so the event loop must run for a while before a
            // count of 0 proves anything.
            QTest::qWait(100);
            QCOMPARE(changed.size(), 0); // a disposed session notifies no more
            QVERIFY(caller->isClosed() && callee->isClosed());
        }
        QTRY_COMPARE_WITH_TIMEOUT(MediaDevices::livePipelineCount(), 0, 10000);
        g_thread_pool_stop_unused_threads();
        // The count is taken anew at each poll, since threads and files may go a little after the
        // last pipeline. The message prints both counts to show which one stayed high.
        QTRY_VERIFY2_WITH_TIMEOUT(ResourceCount::now().within(before),
                                  qPrintable(ResourceCount::now().text() + " now, " + before.text() + " before"),
                                  20000);
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for the event loop that runTask() and
// the posted notifications need.
QTEST_GUILESS_MAIN(VoiceDirectTest)
#include "test_voice_direct.moc"
