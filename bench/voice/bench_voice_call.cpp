// Direct-call set-up through the development server's hub, printed (not
// asserted): the time from startDirect to the first audio at the callee's
// renderer, with the callee answering as soon as "IncomingCall" arrives.
// The engine's own figures (mouth-to-ear latency, CPU) are in bench_webrtc_call.
#include "voice_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>

using namespace voicefixture;

namespace {
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One call; the milliseconds until the callee hears the caller, or -1.
double oneCall(User &a, User &b)
{
    auto caller = a.session();
    auto callee = b.session();
    b.direct.clear();
    bool answered = false;
    QObject::connect(b.realtime.get(), &RealtimeService::directSignals, callee.get(),
                     [&answered, s = callee.get()](const DirectCallSignal &signal) {
                         if (answered || signal.type() != QStringLiteral("IncomingCall"))
                             return;
                         answered = true;
                         QCoro::Task<void> answer = s->answerDirect(signal);
                         Q_UNUSED(answer);
                     });
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<void> start = caller->startDirect(b.asAppUser());
    const bool heard = waitUntil([&] { return hears(*callee, a.code, a.toneHz); }, 20000);
    const double ms = heard ? double(timer.nsecsElapsed()) / 1e6 : -1;
    test::runTask(std::move(start));
    test::runTask(caller->end(), 20s);
    caller->dispose();
    callee->dispose();
    waitUntil([] { return webrtc::MediaDevices::livePipelineCount() == 0; }, 10000);
    return ms;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velkari*=false"));
    World world;
    if (!world.start(2)) {
        std::fprintf(stderr, "could not start the development server\n");
        return 1;
    }
    const int runs = 5;
    std::vector<double> figures;
    for (int i = 0; i < runs; ++i) {
        const double ms = oneCall(world[0], world[1]);
        std::printf("call %d: startDirect to first audio at the callee: %.0f ms%s\n", i + 1, ms,
                    i == 0 ? " (first in process: includes the DTLS certificate)" : "");
        if (ms >= 0 && i > 0)
            figures.push_back(ms);
    }
    if (!figures.empty()) {
        std::sort(figures.begin(), figures.end());
        std::printf("startDirect to first audio, later calls: median %.0f ms, max %.0f ms (n=%zu)\n",
                    figures[figures.size() / 2], figures.back(), figures.size());
    }
    return 0;
}
