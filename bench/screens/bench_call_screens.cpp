// Call set-up as the user meets it, through the development server, printed
// (not asserted): two complete clients (API client, hub, controller), the
// callee with its incoming-call listener. Per call:
//   1. from the caller's startDirectVoiceCall to the first ring at the callee
//      (its listener asks and its ring sound plays);
//   2. from the callee's "Aç" (the listener's accept) to the first audio heard
//      at the callee and at the caller.
// Medians of 10 calls after one warm-up call (the first in a process also
// makes the DTLS certificate). Test tones as microphones, measuring sinks.
// The engine's own figures (mouth-to-ear latency, CPU) are printed by
// bench_webrtc_call, the session-level set-up by bench_voice_call.
#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "api/key_value_store.h"
#include "api/session_key_source.h"
#include "call_listener_state.h"
#include "controller/app_controller.h"
#include "controller/notification_service.h"
#include "dev_server.h"
#include "models/settings.h"
#include "realtime/realtime_service.h"
#include "task_runner.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/media_devices.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace velkari;
using namespace std::chrono_literals;

namespace {
const QString password = QStringLiteral("Gizli-parola-42");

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

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

bool hears(const VoiceCallSession *session, const QString &code, double hz)
{
    webrtc::AudioRenderer *renderer = session ? session->rendererFor(code) : nullptr;
    if (!renderer)
        return false;
    const webrtc::AudioLevel level = renderer->level();
    return level.rmsDb > -40.0 && std::abs(level.frequencyHz - hz) < hz * 0.05;
}

// One user's whole client, signed in through its controller with a connected hub.
struct Client {
    QString name;
    QString code;
    qint64 id = 0;
    double toneHz = 440;
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<VelkariController> controller;

    bool signIn(devserver::DevServer &server, const QString &email)
    {
        api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                           std::make_shared<FixedKeySource>(QByteArray(32, 'k')), server.baseUrl());
        notifications = std::make_unique<NotificationService>();
        realtime = std::make_unique<RealtimeService>(api.get());
        controller = std::make_unique<VelkariController>(api.get(), notifications.get(), realtime.get());
        controller->setVoiceAudio(webrtc::AudioConfig::testTone(toneHz));
        test::runTask(controller->bootstrap());
        const ApiResult<SecurityChallenge> challenge = test::runTask(api->securityCode(QStringLiteral("login")));
        if (!challenge.data || !challenge.data->code())
            return false;
        test::runTask(controller->login(email, password, *challenge.data->code()));
        return waitUntil([this] { return realtime->connected(); }, 10000);
    }

    AppUser asAppUser() const
    {
        return AppUser::fromJson(QJsonObject{{"id", id}, {"velkariCode", code}, {"name", name}});
    }
};

struct Figures {
    double ring = -1; // start to the ring at the callee
    double calleeHears = -1; // "Aç" to the callee hearing the caller
    double callerHears = -1; // "Aç" to the caller hearing the callee
};

Figures oneCall(Client &caller, Client &callee, CallListenerState &listener)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<bool> start = caller.controller->startDirectVoiceCall(callee.asAppUser());
    if (waitUntil([&] { return listener.asking() && listener.ringing(); }, 20000))
        figures.ring = msSince(timer);
    test::runTask(std::move(start), 20s);

    timer.restart();
    listener.accept();
    bool calleeHeard = false;
    bool callerHeard = false;
    waitUntil(
        [&] {
            if (!calleeHeard && hears(callee.controller->activeCall(), caller.code, caller.toneHz)) {
                calleeHeard = true;
                figures.calleeHears = msSince(timer);
            }
            if (!callerHeard && hears(caller.controller->activeCall(), callee.code, callee.toneHz)) {
                callerHeard = true;
                figures.callerHears = msSince(timer);
            }
            return calleeHeard && callerHeard;
        },
        20000);

    test::runTask(caller.controller->endActiveVoiceCall(), 20s);
    // The callee's call ends by itself on the caller's end; nothing is left to close.
    waitUntil([&] { return !listener.dialogOpen(); }, 10000);
    test::runTask(callee.controller->endActiveVoiceCall(), 20s);
    waitUntil([] { return webrtc::MediaDevices::livePipelineCount() == 0; }, 10000);
    return figures;
}

void printMedian(const char *what, std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) {
        std::printf("%s: no figure (the step never completed)\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.0f ms, min %.0f ms, max %.0f ms (n=%zu)\n", what, values[values.size() / 2],
                values.front(), values.back(), values.size());
}
} // namespace

int main(int argc, char **argv)
{
    // Line by line: the figures stay even when the process ends abruptly.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velkari*=false"));
    // Nothing listens there: the STUN settings must not reach the internet.
    Settings::setCurrent(Settings::current().withStunServers(QStringLiteral("stun:127.0.0.1:19302"),
                                                             QStringLiteral("stun:127.0.0.1:19303")));
    QTemporaryDir dir;
    devserver::DevServer::Options options;
    options.dataDir = dir.path();
    devserver::DevServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "could not start the development server: %s\n", qPrintable(error));
        return 1;
    }

    Client caller;
    caller.name = QStringLiteral("Ayşe");
    caller.toneHz = 440;
    Client callee;
    callee.name = QStringLiteral("Burak");
    callee.toneHz = 660;
    const QString callerEmail = QStringLiteral("caller@velkari.test");
    const QString calleeEmail = QStringLiteral("callee@velkari.test");
    const auto a = server.createUser(callerEmail, password, caller.name);
    const auto b = server.createUser(calleeEmail, password, callee.name);
    caller.id = a.id;
    caller.code = a.velkariCode;
    callee.id = b.id;
    callee.code = b.velkariCode;
    server.makeFriends(a.id, b.id);
    if (!caller.signIn(server, callerEmail) || !callee.signIn(server, calleeEmail)) {
        std::fprintf(stderr, "could not sign the two clients in\n");
        return 1;
    }
    CallListenerState listener;
    listener.setController(callee.controller.get());

    const int runs = 10;
    std::vector<double> ring, calleeHears, callerHears;
    for (int i = 0; i <= runs; ++i) {
        const Figures f = oneCall(caller, callee, listener);
        std::printf("call %d: start to ring %.0f ms; \"Aç\" to audio at the callee %.0f ms, at the caller %.0f ms%s\n",
                    i, f.ring, f.calleeHears, f.callerHears, i == 0 ? " (warm-up, not counted)" : "");
        if (i == 0)
            continue;
        ring.push_back(f.ring);
        calleeHears.push_back(f.calleeHears);
        callerHears.push_back(f.callerHears);
    }
    printMedian("startDirectVoiceCall to the first ring at the callee", ring);
    printMedian("\"Aç\" to the first audio at the callee", calleeHears);
    printMedian("\"Aç\" to the first audio at the caller", callerHears);
    std::printf("(the engine's own figures: bench_webrtc_call; the session-level set-up: bench_voice_call)\n");

    test::runTask(caller.controller->logout(), 20s);
    test::runTask(callee.controller->logout(), 20s);
    return 0;
}
