// Voice engine figures on loopback, printed (not asserted):
//  - time from creating the offer to the first audio at the callee's renderer;
//  - mouth-to-ear latency: the caller's muted tone is switched on and the time
//    until the callee's renderer measures it (capture, Opus, RTP, jitter buffer,
//    decoding and the renderer's branch; the sound card's buffer is not included);
//  - CPU of one direct call and of a 4-person room over 10 s, per participant.
#include "task_runner.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/local_audio_stream.h"
#include "webrtc/media_devices.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>

using namespace velkari::webrtc;
using namespace std::chrono_literals;

namespace {

PeerConnectionConfig config()
{
    return PeerConnectionConfig::fromMap({{"iceServers", QVariantList{QVariantMap{{"urls", "stun:127.0.0.1:19302"}}}}});
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    return true;
}

bool hears(AudioRenderer *renderer, double hz)
{
    const AudioLevel level = renderer->level();
    return level.rmsDb > -40.0 && std::abs(level.frequencyHz - hz) < hz * 0.05;
}

struct Participant {
    Participant(QString name, double hz, MediaConstraints constraints = MediaConstraints::processed())
        : name(std::move(name))
        , hz(hz)
        , devices(std::make_unique<MediaDevices>(AudioConfig::testTone(hz)))
        , mic(velkari::test::runTask(devices->getUserMedia(constraints), 10s))
    {
    }
    PeerConnection *peerFor(const QString &other)
    {
        auto &peer = peers[other];
        if (!peer) {
            peer = devices->createPeerConnection(config());
            peer->addTrack(mic.get());
            auto &renderer = renderers[other];
            if (!renderer)
                renderer = devices->createAudioRenderer(other);
            AudioRenderer *target = renderer.get();
            QObject::connect(peer.get(), &PeerConnection::remoteTrack, target,
                             [target](RemoteAudioStream *stream) { target->setSource(stream); });
        }
        return peer.get();
    }
    QString name;
    double hz;
    std::unique_ptr<MediaDevices> devices;
    std::unique_ptr<LocalAudioStream> mic;
    std::map<QString, std::unique_ptr<PeerConnection>> peers;
    std::map<QString, std::unique_ptr<AudioRenderer>> renderers;
};

QCoro::Task<void> negotiate(PeerConnection *offerer, PeerConnection *answerer)
{
    const SessionDescription offer = co_await offerer->createOffer();
    co_await offerer->setLocalDescription(offer);
    co_await answerer->setRemoteDescription(offer);
    const SessionDescription answer = co_await answerer->createAnswer();
    co_await answerer->setLocalDescription(answer);
    co_await offerer->setRemoteDescription(answer);
}

void connectPair(Participant &offerer, Participant &answerer)
{
    PeerConnection *a = offerer.peerFor(answerer.name);
    PeerConnection *b = answerer.peerFor(offerer.name);
    QObject::connect(a, &PeerConnection::iceCandidate, b, [b](const IceCandidate &c) { b->addIceCandidate(c); });
    QObject::connect(b, &PeerConnection::iceCandidate, a, [a](const IceCandidate &c) { a->addIceCandidate(c); });
    velkari::test::runTask(negotiate(a, b), 20s);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Stats {
    double min, median, max;
};
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void firstAudio()
{
    std::vector<double> times;
    for (int round = 0; round < 6; ++round) {
        Participant caller(QStringLiteral("caller"), 440), callee(QStringLiteral("callee"), 880);
        QElapsedTimer timer;
        timer.start();
        connectPair(caller, callee);
        if (!waitUntil([&] { return hears(callee.renderers.at("caller").get(), 440); }, 20000)) {
            std::printf("first audio: none within 20 s\n");
            return;
        }
        times.push_back(double(timer.elapsed()));
        if (round == 0)
            std::printf("first audio at the callee, first call of the process: %.0f ms\n", times.back());
    }
    times.erase(times.begin());
    const Stats s = stats(times);
    std::printf("first audio at the callee, later calls: median %.0f ms (min %.0f, max %.0f, %zu calls)\n", s.median,
                s.min, s.max, times.size());
}

void mouthToEar()
{
    Participant caller(QStringLiteral("caller"), 440), callee(QStringLiteral("callee"), 880);
    connectPair(caller, callee);
    AudioRenderer *ear = callee.renderers.at("caller").get();
    if (!waitUntil([&] { return hears(ear, 440); }, 20000)) {
        std::printf("mouth-to-ear: no audio\n");
        return;
    }
    std::vector<double> latencies;
    for (int i = 0; i < 15; ++i) {
        caller.mic->setEnabled(false);
        waitUntil([&] { return !ear->level().receiving; }, 3000);
        waitUntil([] { return false; }, 100);
        QElapsedTimer timer;
        timer.start();
        caller.mic->setEnabled(true);
        if (waitUntil([&] { return hears(ear, 440); }, 3000))
            latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (latencies.empty()) {
        std::printf("mouth-to-ear: tone never detected\n");
        return;
    }
    const Stats s = stats(latencies);
    std::printf("mouth-to-ear on loopback: median %.1f ms (min %.1f, max %.1f, %zu bursts)\n", s.median, s.min, s.max,
                latencies.size());
}

void cpuOf(int participants, MediaConstraints constraints)
{
    std::vector<std::unique_ptr<Participant>> room;
    for (int i = 0; i < participants; ++i) {
        room.push_back(std::make_unique<Participant>(QStringLiteral("p%1").arg(i), 300.0 + 150.0 * i, constraints));
        for (int j = 0; j < i; ++j)
            connectPair(*room[i], *room[j]); // the newcomer offers to everyone already there
    }
    const bool allHear = waitUntil(
        [&] {
            for (auto &listener : room)
                for (auto &speaker : room)
                    if (listener != speaker && !hears(listener->renderers.at(speaker->name).get(), speaker->hz))
                        return false;
            return true;
        },
        20000);
    const double before = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QEventLoop idle; // no polling while measuring
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
    const double wall = double(timer.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - before;
    std::printf("%s of %d, %s, in one process over %.0f s: %.1f %% of a core in all, %.1f %% per participant%s\n",
                participants == 2 ? "direct call" : "room", participants,
                constraints.wantsProcessing() ? "voice processing on" : "no voice processing", wall, 100.0 * cpu / wall,
                100.0 * cpu / wall / participants, allHear ? "" : " (not every pair had audio)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velkari.webrtc.debug=false"));
    try {
        // "cpu" as the only argument measures the load alone.
        const bool cpuOnly = app.arguments().contains(QStringLiteral("cpu"));
        if (!cpuOnly) {
            firstAudio();
            mouthToEar();
        }
        cpuOf(2, MediaConstraints::processed());
        cpuOf(2, MediaConstraints::plain());
        cpuOf(4, MediaConstraints::processed());
    } catch (const std::exception &error) {
        std::printf("bench failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
