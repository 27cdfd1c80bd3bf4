// velkari-cli call, answer and room join: a headless voice session for
// diagnostics. One JSON line per status change and, every second, one line
// with the received level per participant; the call ends cleanly after N seconds,
// or earlier when the line "end" arrives on standard input (a script hanging up).
#include "cli_runner.h"

#include "models/app_user.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/call_stats.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace velkari::cli {

using namespace Qt::StringLiterals;

namespace {
// Compact JSON escapes line breaks inside strings, so each object stays on one line and a reader
// can split the output at newlines. The flush matters when stdout is a pipe: the line would
// otherwise sit in the buffer while the call goes on.
void printLine(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// The error key is written even without an error, as null, so that the shape of the line stays the
// same.
QJsonObject statusLine(const VoiceCallSession &session)
{
    return QJsonObject{{u"event"_s, u"status"_s},
                       {u"status"_s, session.status()},
                       {u"error"_s, session.error() ? QJsonValue(*session.error()) : QJsonValue(QJsonValue::Null)},
                       {u"active"_s, session.active()},
                       {u"muted"_s, session.muted()}};
}

// Levels are keyed by renderer label, so two renderers with the same label leave one entry, the
// later one.
QJsonObject levelLine(const VoiceCallSession &session)
{
    QJsonObject levels;
    for (webrtc::AudioRenderer *renderer : session.remoteRenderers()) {
        const webrtc::AudioLevel level = renderer->level();
        // Rounded to one decimal: -23.46 becomes -234.6, then -235, then -23.5. Dividing by 10.0
        // rather than 10 keeps the fraction.
        levels.insert(renderer->label(),
                      QJsonObject{{u"rmsDb"_s, qRound(level.rmsDb * 10) / 10.0},
                                  {u"frequencyHz"_s, qRound(level.frequencyHz)},
                                  {u"receiving"_s, level.receiving}});
    }
    return QJsonObject{{u"event"_s, u"levels"_s}, {u"levels"_s, levels}};
}

// One line per connection with what its media did in the last second, and
// one for what was played, as --stats asks.
void printStats(const VoiceCallSession &session)
{
    for (const webrtc::PeerConnection *connection : webrtc::PeerConnection::openConnections()) {
        const webrtc::ConnectionStats &s = connection->stats();
        // The participant is the one whose renderer plays this connection's stream.
        QString participant;
        // The dash is part of the match: without it a connection "a1" would also claim a stream of
        // "a12-...". When no renderer matches, the participant stays empty and the line is still
        // printed.
        for (webrtc::AudioRenderer *renderer : session.remoteRenderers())
            if (renderer->source() && renderer->source()->id().startsWith(s.connection + u'-'))
                participant = renderer->label();
        // The peer's loss is a fraction turned into a percentage with one decimal: 0.0234 gives
        // 23.4, then 23, then 2.3. The round trip is null until there is a value, which keeps it
        // distinct from a measured 0.
        printLine(QJsonObject{
            {u"event"_s, u"stats"_s},
            {u"participant"_s, participant},
            {u"connection"_s, s.connection},
            {u"packetsReceived"_s, qint64(s.packetsReceived)},
            {u"packetsLost"_s, s.packetsLost},
            {u"jitterMs"_s, qRound(s.jitterMs * 10) / 10.0},
            {u"jitterBufferMs"_s, qRound(s.jitterBufferDelayMs * 10) / 10.0},
            {u"concealedPackets"_s, qint64(s.concealedPackets)},
            {u"concealedMs"_s, qRound(s.concealedMs)},
            {u"peerLossPercent"_s, qRound(s.lossReportedByPeer * 1000) / 10.0},
            {u"rttMs"_s, s.roundTripMs ? QJsonValue(qRound(*s.roundTripMs)) : QJsonValue(QJsonValue::Null)},
            {u"localCandidate"_s, s.localCandidate},
            {u"remoteCandidate"_s, s.remoteCandidate},
        });
    }
    for (const webrtc::PlaybackStats &played : webrtc::playbackStats())
        printLine(QJsonObject{{u"event"_s, u"played"_s},
                              {u"output"_s, played.output},
                              {u"slots"_s, qint64(played.slotCount)},
                              {u"slotsWithAudio"_s, qint64(played.slotsWithAudio)},
                              {u"audioPercent"_s, qRound(played.audioShare() * 1000) / 10.0},
                              {u"longestSilenceMs"_s, qint64(played.longestSilentRun * 10)}});
}
} // namespace

// Checks options and arguments first, then opens the hub, sets up the call, runs it for the given
// time and tears it down in reverse order. A bad command line therefore fails before any
// connection is made.
QCoro::Task<CliOutcome> CliRunner::voice(const QString &command)
{
    m_args.allowOnly({u"base-url"_s, u"profile"_s, u"verbose"_s, u"seconds"_s, u"tone"_s, u"sink"_s, u"stats"_s});
    // The runner may be destroyed while the coroutine is suspended. Check this pointer after a
    // co_await before touching a member such as m_realtime.
    QPointer<CliRunner> self(this);
    const qint64 seconds = m_args.integerOption(u"seconds"_s).value_or(10);
    if (seconds < 1)
        throw UsageError(u"--seconds must be at least 1"_s);
    webrtc::AudioConfig audio;
    if (const auto tone = m_args.option(u"tone"_s)) {
        bool ok = false;
        const double hz = tone->toDouble(&ok);
        if (!ok || hz < 20 || hz > 20000)
            throw UsageError(u"--tone must be a frequency from 20 to 20000 Hz"_s);
        // This replaces the whole audio configuration, so --sink has to be applied after it:
        // --tone 440 --sink measure ends with the Measure sink, while --tone alone plays to the
        // system.
        audio = webrtc::AudioConfig::testTone(hz, webrtc::AudioConfig::Sink::System);
    }
    if (const auto sink = m_args.option(u"sink"_s)) {
        if (*sink != u"measure"_s && *sink != u"system"_s)
            throw UsageError(u"--sink must be measure or system"_s);
        audio.sink = *sink == u"measure"_s ? webrtc::AudioConfig::Sink::Measure : webrtc::AudioConfig::Sink::System;
    }
    QString peer;
    qint64 roomId = 0;
    if (command == u"call"_s) {
        peer = m_args.word(1, "user code");
    } else if (command == u"room"_s) {
        // The group id is read only to check it; joining needs just the room id.
        m_args.integer(2, "group id");
        roomId = m_args.integer(3, "room id");
    }
    if (!m_api->hasSession())
        throw ApiException(u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);

    m_realtime = std::make_unique<RealtimeService>(m_api.get());
    co_await m_realtime->start();
    if (!self)
        co_return CliOutcome{};
    // A finished start() is not taken as proof of a connection, so the state is asked for
    // separately.
    if (!m_realtime->connected())
        throw ApiException(u"Gerçek zamanlı bağlantı kurulamadı."_s);

    auto session = std::make_unique<VoiceCallSession>(m_realtime.get(), audio);
    QString lastStatus;
    // The signal can fire for other changes too; comparing with the last status prints one line
    // per status change, so muting alone prints nothing.
    QObject::connect(session.get(), &VoiceCallSession::changed, session.get(), [&lastStatus, s = session.get()] {
        if (s->status() == lastStatus)
            return;
        lastStatus = s->status();
        printLine(statusLine(*s));
    });
    QTimer levels;
    levels.setInterval(1000);
    // Only the value 1 turns statistics on.
    const bool stats = m_args.option(u"stats"_s).value_or(QString()) == u"1"_s;
    QObject::connect(&levels, &QTimer::timeout, session.get(), [s = session.get(), stats] {
        printLine(levelLine(*s));
        if (stats)
            printStats(*s);
    });

    if (command == u"call"_s) {
        // Only the code is known here, so it stands in for the name as well.
        const AppUser user = AppUser::fromJson(QJsonObject{{u"velkariCode"_s, peer}, {u"name"_s, peer}});
        co_await session->startDirect(user);
    } else if (command == u"answer"_s) {
        std::optional<DirectCallSignal> incoming;
        QObject::connect(m_realtime.get(), &RealtimeService::directSignals, session.get(),
                         [&incoming](const DirectCallSignal &signal) {
                             if (!incoming && signal.type() == u"IncomingCall"_s)
                                 incoming = signal;
                         });
        // Printed once the signal handler is connected, so a script may place its call as soon as
        // it sees this line. The wait has its own limit of --seconds, and the call that follows
        // gets the full time again.
        printLine(QJsonObject{{u"event"_s, u"waiting"_s}});
        // Waits at most --seconds for the call to come in.
        for (qint64 waited = 0; !incoming && waited < seconds * 10; ++waited) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            if (!self)
                co_return CliOutcome{};
        }
        if (!incoming)
            throw ApiException(u"Gelen arama olmadı."_s);
        printLine(QJsonObject{{u"event"_s, u"incoming"_s}, {u"from"_s, incoming->fromCode()}});
        co_await session->answerDirect(*incoming);
    } else {
        co_await session->joinGroupRoom(roomId);
    }
    if (!self)
        co_return CliOutcome{};
    // A blocking read on a thread of its own, on every platform; it ends with
    // standard input, or with the process.
    auto hangUp = std::make_shared<std::atomic<bool>>(false);
    // The thread is detached because a blocked getline cannot be interrupted, so it may outlive
    // this coroutine. It holds its own share of the flag for that reason, and the flag is atomic
    // because two threads use it.
    std::thread([hangUp] {
        std::string line;
        while (std::getline(std::cin, line))
            if (line.find("end") != std::string::npos)
                *hangUp = true;
    }).detach();
    levels.start();
    // Polls ten times a second, so --seconds 3 gives at most 30 ticks. An inactive session or a
    // hang-up ends the loop within about one tick.
    for (qint64 tick = 0; tick < seconds * 10 && session->active() && !*hangUp; ++tick) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (!self)
            co_return CliOutcome{};
    }
    levels.stop();
    // One last reading, so a call shorter than the one-second timer interval still reports its
    // levels.
    printLine(levelLine(*session));
    if (stats)
        printStats(*session);
    co_await session->end();
    if (!self)
        co_return CliOutcome{};
    // Copied now, because the session is gone by the time the error is thrown.
    const std::optional<QString> error = session->error();
    session->dispose();
    // The session was built on a plain pointer to the real-time service, so it is destroyed before
    // that service is stopped.
    session.reset();
    co_await m_realtime->stop();
    // Thrown only after the teardown, so a failed call also ends its session and stops the hub
    // connection.
    if (error)
        throw ApiException(*error);
    CliOutcome outcome;
    outcome.quiet = true;
    co_return outcome;
}

} // namespace velkari::cli
