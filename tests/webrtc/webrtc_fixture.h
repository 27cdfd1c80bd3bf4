/*
 * Builds whole calls inside one process and measures them. A Participant opens its microphone and
 * creates a connection and a renderer for each other party on demand; connectPair wires two of
 * them and runs the offer and answer exchange. Tests then poll hears() until the expected tone
 * arrives. For leak checks, warmUp() makes one call and returns the thread and descriptor counts,
 * which VERIFY_RELEASED later compares with the current ones, so it has to run before them.
 */
#pragma once
// Participants with a test tone as microphone and measuring renderers, wired
// peer to peer inside one process: descriptions and candidates are handed
// over directly, no server involved.
#include "task_runner.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/engine_error.h"
#include "webrtc/local_audio_stream.h"
#include "webrtc/media_devices.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>
#include <glib.h>
#include <map>
#include <memory>

namespace fixture {

using namespace velkari::webrtc;
using namespace std::chrono_literals;

// Goes through fromMap, so calls made here also exercise the reading of the map. Of the two
// servers, webrtcbin gets the first.
inline PeerConnectionConfig loopbackConfig()
{
    // Nothing listens there: a STUN server that never answers must not stop a loopback call.
    return PeerConnectionConfig::fromMap(
        {{"iceServers",
          QVariantList{QVariantMap{{"urls", "stun:127.0.0.1:19302"}}, QVariantMap{{"urls", "stun:127.0.0.1:19303"}}}},
         {"sdpSemantics", "unified-plan"}});
}

// Members are destroyed in reverse order: renderers, then connections, then the microphone, then
// the device set. Keep the order of the fields, because connections hold a raw pointer to the
// microphone's stream.
struct Participant {
    Participant(QString name, double toneHz, MediaConstraints constraints = MediaConstraints::plain())
        : Participant(std::move(name), AudioConfig::testTone(toneHz), constraints)
    {
    }
    // `config` carries the participant's tone.
    Participant(QString name, const AudioConfig &config, MediaConstraints constraints)
        : name(std::move(name))
        , toneHz(config.toneFrequency)
        , devices(std::make_unique<MediaDevices>(config))
    {
        // Blocks until the microphone is open. If that fails, the error leaves the constructor and
        // there is no participant.
        mic = velkari::test::runTask(devices->getUserMedia(constraints), 10s);
    }

    // The connection to `other`, created with its renderer on first use.
    PeerConnection *peerFor(const QString &other)
    {
        // A reference to the map's slot: the lookup inserts an empty pointer on first use, and the
        // assignment below fills it in place.
        auto &peer = peers[other];
        if (peer)
            return peer.get();
        peer = devices->createPeerConnection(loopbackConfig());
        // Added before the connection is handed out, so that an offer or answer made by the caller
        // already includes the audio.
        peer->addTrack(mic.get());
        auto &renderer = renderers[other];
        // A renderer can outlive its connection: if only the connection was removed from the map,
        // the new one gets the old renderer.
        if (!renderer)
            renderer = devices->createAudioRenderer(other);
        AudioRenderer *target = renderer.get();
        // The renderer is the context object, so Qt drops the connection when it is destroyed and
        // the captured raw pointer is never used after that.
        QObject::connect(peer.get(), &PeerConnection::remoteTrack, target,
                         [target](RemoteAudioStream *stream) { target->setSource(stream); });
        return peer.get();
    }

    // Throws std::out_of_range if peerFor() was not called for this name first.
    AudioRenderer *rendererFor(const QString &other) { return renderers.at(other).get(); }

    QString name;
    double toneHz;
    std::unique_ptr<MediaDevices> devices;
    std::unique_ptr<LocalAudioStream> mic;
    std::map<QString, std::unique_ptr<PeerConnection>> peers;
    std::map<QString, std::unique_ptr<AudioRenderer>> renderers;
};

// Call this before negotiating: candidates start to come once a local description is set, and a
// signal without a receiver is lost. The receiving side is the context object, so destroying
// either connection ends the exchange both ways.
inline void exchangeCandidates(PeerConnection *a, PeerConnection *b)
{
    QObject::connect(a, &PeerConnection::iceCandidate, b, [b](const IceCandidate &c) { b->addIceCandidate(c); });
    QObject::connect(b, &PeerConnection::iceCandidate, a, [a](const IceCandidate &c) { a->addIceCandidate(c); });
}

// The order follows the signalling states: each side sets an offer before the answer to it can be
// made or applied. Both pointers must stay valid until the task ends. A refusal at one step throws
// and skips the rest.
inline QCoro::Task<void> negotiate(PeerConnection *offerer, PeerConnection *answerer)
{
    const SessionDescription offer = co_await offerer->createOffer();
    co_await offerer->setLocalDescription(offer);
    co_await answerer->setRemoteDescription(offer);
    const SessionDescription answer = co_await answerer->createAnswer();
    co_await answerer->setLocalDescription(answer);
    co_await offerer->setRemoteDescription(answer);
}

// `offerer` offers to `answerer`, candidates flow both ways as they come.
inline void connectPair(Participant &offerer, Participant &answerer)
{
    // Each side files its connection under the other's name, so the two names must differ from
    // those of other participants in the same call.
    PeerConnection *a = offerer.peerFor(answerer.name);
    PeerConnection *b = answerer.peerFor(offerer.name);
    exchangeCandidates(a, b);
    // Returns when the descriptions are exchanged, which does not mean that audio has arrived;
    // callers wait for that with hears().
    velkari::test::runTask(negotiate(a, b), 20s);
}

// Needs both loudness and pitch, so noise or the wrong tone does not pass. The tolerance is 5
// percent: for 440 Hz, between 418 and 462; for 880 Hz, between 836 and 924, so the two cannot be
// confused.
inline bool hears(AudioRenderer *renderer, double hz)
{
    const AudioLevel level = renderer->level();
    return level.rmsDb > -40.0 && std::abs(level.frequencyHz - hz) < hz * 0.05;
}

// Stricter than the negation of hears(): a level from -60 to -40 dB is neither silent nor heard.
inline bool silent(AudioRenderer *renderer)
{
    return renderer->level().rmsDb < -60.0;
}

// Text for failure messages, for example "b: -12.3 dB at 440 Hz".
inline QString describe(AudioRenderer *renderer)
{
    const AudioLevel level = renderer->level();
    return QStringLiteral("%1: %2 dB at %3 Hz%4")
        .arg(renderer->label())
        .arg(level.rmsDb, 0, 'f', 1)
        .arg(level.frequencyHz, 0, 'f', 0)
        .arg(level.receiving ? QString() : QStringLiteral(" (nothing received)"));
}

struct ResourceCount {
    int threads = 0;
    int fds = 0;

    static ResourceCount now()
    {
        // Many descriptors are links to sockets and pipes that have no path in the file system;
        // without the System filter QDir would leave them out.
        const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        // Listing the descriptors opens one itself. It is there in the baseline and in the later
        // count alike, so it cancels out.
        return {int(QDir(QStringLiteral("/proc/self/task")).entryList(filter).size()),
                int(QDir(QStringLiteral("/proc/self/fd")).entryList(filter).size())};
    }
    // Fewer than before is fine, since idle threads may end after the baseline was taken; one more
    // of either kind fails.
    bool within(const ResourceCount &baseline) const { return threads <= baseline.threads && fds <= baseline.fds; }
    QString text() const { return QStringLiteral("%1 threads, %2 fds").arg(threads).arg(fds); }

    // What they are, for a failure message.
    static QString details()
    {
        QStringList names;
        const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(filter)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            // A thread may end between the listing and this open, and is then left out.
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll()).trimmed();
        }
        QStringList fds;
        const QDir fdDir(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fdDir.entryList(filter))
            fds << fd + "=" + QFile::symLinkTarget(fdDir.filePath(fd));
        return "threads: " + names.join(", ") + "\nfds: " + fds.join(", ");
    }
};

// Idle GLib pool threads would otherwise linger for a while after a pipeline stops.
inline void releaseIdleThreadsAtOnce()
{
    // The limit stops threads from idling in the future; the second call ends those that are idle
    // already.
    g_thread_pool_set_max_unused_threads(0);
    g_thread_pool_stop_unused_threads();
}

// One whole call, so that what loads once per process (plugins, DTLS, GLib's
// worker thread) is in place before anything is counted.
inline ResourceCount warmUp()
{
    releaseIdleThreadsAtOnce();
    {
        Participant a(QStringLiteral("a"), 500), b(QStringLiteral("b"), 700);
        connectPair(a, b);
        // Warns instead of failing: QVERIFY returns without a value, which a function returning a
        // count cannot do.
        if (!QTest::qWaitFor([&] { return hears(b.rendererFor("a"), 500); }, 20000))
            qWarning("warm-up call carried no audio");
    }
    // The participants went out of scope with the block above, so the pipelines should now be on
    // their way out.
    if (!QTest::qWaitFor([] { return MediaDevices::livePipelineCount() == 0; }, 10000))
        qWarning("warm-up left pipelines running");
    // Threads and descriptors can take a little longer to go than the pipeline count, and counting
    // too early would raise the baseline and hide leaks.
    QTest::qWait(500);
    return ResourceCount::now();
}

} // namespace fixture

// Waits until nothing of the engine is left running compared with `baseline`.
#define VERIFY_RELEASED(baseline)                                                                                      \
    do {                                                                                                               \
        QTRY_COMPARE_WITH_TIMEOUT(velkari::webrtc::MediaDevices::livePipelineCount(), 0, 10000);                       \
        fixture::releaseIdleThreadsAtOnce();                                                                           \
        QTRY_VERIFY2_WITH_TIMEOUT(fixture::ResourceCount::now().within(baseline),                                      \
                                  qPrintable(fixture::ResourceCount::now().text() + " now, " + (baseline).text()       \
                                             + " before\n" + fixture::ResourceCount::details()),                       \
                                  20000);                                                                              \
    } while (false)

// Lets stopped pipelines finish going away before a new baseline is taken.
#define VERIFY_RELEASED_SETTLE()                                                                                       \
    do {                                                                                                               \
        QTRY_COMPARE_WITH_TIMEOUT(velkari::webrtc::MediaDevices::livePipelineCount(), 0, 10000);                       \
        QTest::qWait(500);                                                                                             \
    } while (false)
