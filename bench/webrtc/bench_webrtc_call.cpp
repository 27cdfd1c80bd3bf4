// Voice engine figures on loopback, printed (not asserted):
//  - time from creating the offer to the first audio at the callee's renderer;
//  - mouth-to-ear latency: the caller's muted tone is switched on and the time
//    until the callee's renderer measures it (capture, Opus, RTP, jitter buffer,
//    decoding and the renderer's branch; the sound card's buffer is not included);
//  - CPU of one direct call and of a 4-person room over 10 s, per participant,
//    beside two references measured the same way in the same process just
//    before and just after it: the bare webrtcbin call (the same mesh of plain
//    elements and webrtcbins, nothing of ours in the media path: the least any
//    webrtcbin call costs) and the codec floor (tone, voice processing, Opus
//    both ways, echo probe, clocked sink in a single pipeline, no network).
//    The machines are shared and noisy: only the ratios hold.
#include "bare_webrtc_call.h"
#include "task_runner.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/local_audio_stream.h"
#include "webrtc/media_devices.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"

#include <gst/gst.h>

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

// Share of one core the whole process uses while the event loop idles for 10 s.
double idleCpuShare()
{
    const double before = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QEventLoop idle; // no polling while measuring
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
    const double wall = double(timer.elapsed()) / 1000.0;
    return (cpuSeconds() - before) / wall;
}

// The floor pipeline alone in this process; -1 when it cannot run.
double floorCpuShare(bool processing)
{
    // Named probe: earlier pipelines of the process may hold "webrtcechoprobe0".
    const char *description = processing
        ? "audiotestsrc is-live=true samplesperbuffer=480 ! audio/x-raw,rate=48000,channels=1 "
          "! webrtcdsp probe=bench-floor-probe ! audioconvert ! opusenc ! rtpopuspay ! rtpopusdepay ! opusdec "
          "! audioconvert ! audioresample ! webrtcechoprobe name=bench-floor-probe ! fakesink sync=true"
        : "audiotestsrc is-live=true samplesperbuffer=480 ! audio/x-raw,rate=48000,channels=1 "
          "! audioconvert ! opusenc ! rtpopuspay ! rtpopusdepay ! opusdec ! audioconvert ! audioresample "
          "! fakesink sync=true";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description, &error);
    if (!pipeline || error) {
        std::printf("floor pipeline: %s\n", error ? error->message : "not built");
        if (error)
            g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return -1;
    }
    double share = -1;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        // Let it settle (the processor's first buffers, the encoder's start) as the call does.
        waitUntil([] { return false; }, 1000);
        share = idleCpuShare();
    } else {
        std::printf("floor pipeline: could not start\n");
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return share;
}

double callCpuShare(int participants, MediaConstraints constraints)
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
    if (!allHear)
        std::printf("(not every pair had audio)\n");
    return idleCpuShare();
}

double bareCallCpuShare(int participants, bool processing)
{
    BareWebrtcCall call(participants, processing);
    if (!waitUntil([&] { return call.audioFlows(); }, 20000))
        std::printf("(the bare call did not carry every stream)\n");
    return idleCpuShare();
}

// Per participant, as shares of a core.
struct Figures {
    double ours, bare, floor;
};

void printFigures(int participants, bool processing, const Figures &f, const Figures &before, const Figures &after)
{
    std::printf("%s of %d, %s, over 10 s, per participant: ours %.1f %%, bare webrtcbin %.1f %% (before %.1f, after "
                "%.1f), codec floor %.1f %% (before %.1f, after %.1f)\n",
                participants == 2 ? "direct call" : "room", participants,
                processing ? "voice processing on" : "no voice processing", 100.0 * f.ours, 100.0 * f.bare,
                100.0 * before.bare, 100.0 * after.bare, 100.0 * f.floor, 100.0 * before.floor, 100.0 * after.floor);
    std::printf("  ours / bare: %.2f\u00d7   bare / floor: %.2f\u00d7   ours / floor: %.2f\u00d7\n",
                f.bare > 0 ? f.ours / f.bare : 0.0, f.floor > 0 ? f.bare / f.floor : 0.0,
                f.floor > 0 ? f.ours / f.floor : 0.0);
}

// Ours in the middle of floor, bare, ours, bare, floor, so that each reference
// sees the load ours saw; each reference is the mean of its two runs.
void cpuOf(int participants, MediaConstraints constraints)
{
    const bool processing = constraints.wantsProcessing();
    Figures before{}, after{};
    before.floor = floorCpuShare(processing);
    before.bare = bareCallCpuShare(participants, processing) / participants;
    const double ours = callCpuShare(participants, constraints) / participants;
    after.bare = bareCallCpuShare(participants, processing) / participants;
    after.floor = floorCpuShare(processing);
    if (before.floor < 0 || after.floor < 0) {
        std::printf("(the floor pipeline did not run)\n");
        return;
    }
    printFigures(participants, processing, {ours, (before.bare + after.bare) / 2, (before.floor + after.floor) / 2},
                 before, after);
}

// "profile ours|bare|floor PARTICIPANTS [plain]": one of the three alone for
// 10 s, for a profiler to see it without the others.
void profileOne(const QStringList &args)
{
    const QString which = args.value(2);
    const int participants = std::max(2, args.value(3).toInt());
    const bool processing = args.value(4) != QLatin1String("plain");
    double share = -1;
    if (which == QLatin1String("ours"))
        share = callCpuShare(participants, processing ? MediaConstraints::processed() : MediaConstraints::plain())
            / participants;
    else if (which == QLatin1String("bare"))
        share = bareCallCpuShare(participants, processing) / participants;
    else if (which == QLatin1String("floor"))
        share = floorCpuShare(processing);
    std::printf("%s, %d participants, %s: %.1f %% of a core per participant\n", qPrintable(which), participants,
                processing ? "voice processing on" : "no voice processing", 100.0 * share);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    gst_init(nullptr, nullptr); // the floor may run before the engine's first pipeline
    QLoggingCategory::setFilterRules(QStringLiteral("velkari.webrtc.debug=false"));
    try {
        if (app.arguments().value(1) == QLatin1String("profile")) {
            profileOne(app.arguments());
            return 0;
        }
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
