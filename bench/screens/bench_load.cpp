// The signed-in client under load, served by the development server on its own
// thread, in the application's real root view in a real window:
//   1. 1,000 hub events a second (each a new direct message from one of 500
//      contacts) onto the dashboard of 5,000 contacts and 1,000 groups, while
//      the list moves one screen every 250 ms as a user's wheel would;
//   2. 20 messages a second from one contact onto that contact's open chat page,
//      while the list moves between the newest messages and a screen above them.
// For each: frame times, how late the event loop runs a 5 ms timer, the time
// from each movement to the frame that shows it, resident memory before, at the
// peak and after; then whether the screen ends up as the server has it. The
// same figures without load come first, from the same window in the same run.
// Printed, never judged. Usage: bench_load [SECONDS] (default 60; the
// conversation phase runs half as long).
#include "bench_app.h"
#include "bench_server.h"
#include "conversation_state.h"
#include "dashboard_page_state.h"
#include "dashboard_seed.h"
#include "frame_probe.h"
#include "loop_lag.h"
#include "task_runner.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace velkari;
using namespace velkari::bench;

namespace {

constexpr int kWidth = 1180;
constexpr int kHeight = 780;
constexpr int kDashboardRate = 1000;
constexpr int kConversationRate = 20;
constexpr int kSenders = 500;
constexpr int kQuietSeconds = 10;
constexpr int kInputEveryMs = 250;

double ms(qint64 fromNs, qint64 toNs)
{
    return (toNs - fromNs) / 1e6;
}

void spinFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    spinUntil([&] { return clock.elapsed() >= milliseconds; }, milliseconds + 1000);
}

struct Window {
    Spread frames; // gaps between frames, the window asked for a frame every time
    Spread lag; // lateness of a 5 ms timer
    Spread input; // a movement to the frame showing it
    long rssBeforeKb = 0;
    long rssPeakKb = 0;
};

// Runs `seconds` of the window's life (and as long as `busy` holds), moving the
// list by `move(step)` every 250 ms.
Window observe(FrameProbe &probe, int seconds, const std::function<void(int)> &move, const std::function<bool()> &busy)
{
    Window w;
    w.rssBeforeKb = residentKb();
    w.rssPeakKb = w.rssBeforeKb;
    LoopLag lag;
    QList<double> input;
    probe.setContinuous(true);
    const qint64 since = FrameProbe::nowNs();
    lag.start();
    QElapsedTimer clock;
    clock.start();
    for (int step = 1; clock.elapsed() < seconds * 1000 || busy(); ++step) {
        const qint64 before = clock.elapsed();
        move(step);
        const qint64 moved = FrameProbe::nowNs();
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        if (frame.swappedNs > 0)
            input << ms(moved, frame.swappedNs);
        w.rssPeakKb = std::max(w.rssPeakKb, residentKb());
        spinFor(int(std::max<qint64>(0, kInputEveryMs - (clock.elapsed() - before))));
    }
    lag.stop();
    probe.setContinuous(false);
    w.frames = spreadOf(frameGapsMs(probe.framesSince(since)));
    w.lag = spreadOf(lag.lateness());
    w.input = spreadOf(input);
    return w;
}

void printWindow(const char *what, const Window &load, const Window &quiet)
{
    std::printf("%s\n", what);
    printSpread("frame times", load.frames, quiet.frames);
    printSpread("event loop lateness (5 ms timer)", load.lag, quiet.lag);
    printSpread("a movement to the frame showing it", load.input, quiet.input);
}

long trimmedResidentKb()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return residentKb();
}

void moveDashboard(QQuickItem *list, int step)
{
    // Down one screen at a time through the first twenty screens, then from the top again.
    const qreal origin = list->property("originY").toReal();
    list->setProperty("contentY", origin + (step % 20) * list->height());
}

void moveConversation(QQuickItem *list, int step)
{
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    list->setProperty("contentY", std::max(list->property("originY").toReal(), step % 2 ? end - list->height() : end));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;

    BenchServer server;
    const DashboardSeed seed = seedDashboardUsers(server);
    seedDashboardConversations(server, seed);

    BenchApp app(server.baseUrl());
    app.window()->resize(kWidth, kHeight);
    FrameProbe probe(app.window());
    app.signIn(QLatin1String(kDashboardEmail), QLatin1String(kDashboardPassword));
    auto *page = app.root()->findChild<DashboardPageState *>();
    auto *dashboardList = app.root()->findChild<QQuickItem *>(QStringLiteral("dashboardList"));
    if (!page || !dashboardList)
        qFatal("no dashboard page");
    if (!spinUntil([&] { return page->rows()->count() >= kContacts + kGroups; }, 120000))
        qFatal("the dashboard did not show its rows");

    int events = 0;
    int loads = 0;
    QObject::connect(app.controller(), &VelkariController::realtimeChanges, app.controller(), [&] { ++events; });
    app.onAnswer([&](QNetworkReply *reply) {
        if (reply->url().path().endsWith(QLatin1String("/chats")))
            ++loads;
    });
    spinFor(2000);

    // 1. The dashboard.
    const Window dashboardQuiet = observe(
        probe, kQuietSeconds, [&](int step) { moveDashboard(dashboardList, step); }, [] { return false; });
    QList<qint64> senders = seed.contacts.mid(0, kSenders);
    const int loadsBefore = loads;
    server.startMessageStream(senders, seed.me, kDashboardRate, seconds);
    const Window dashboardLoad = observe(
        probe, seconds, [&](int step) { moveDashboard(dashboardList, step); }, [&] { return server.streamRunning(); });
    const int sent = server.streamSent();
    const int dashboardLoads = loads - loadsBefore;
    // Caught up: the dashboard the page shows is the one the server now gives.
    QElapsedTimer catchUp;
    catchUp.start();
    bool dashboardRight = false;
    ChatDashboard fresh;
    while (catchUp.elapsed() < 60000) {
        fresh = test::runTask(app.api()->chats(), std::chrono::seconds(60));
        if (app.controller()->dashboard() == fresh && events >= sent) {
            dashboardRight = true;
            break;
        }
        spinFor(200);
    }
    const double catchUpMs = catchUp.elapsed();
    const int dashboardEvents = events;
    spinFor(3000);
    const long dashboardAfterKb = residentKb();
    const long dashboardTrimmedKb = trimmedResidentKb();

    // 2. One conversation, open.
    AppUser partner;
    const ChatDashboard shown = app.controller()->dashboard();
    for (const AppUser &contact : shown.contacts())
        if (contact.id() == seed.contacts.first())
            partner = contact;
    if (partner.id() == 0)
        qFatal("the partner is not among the contacts");
    QVariant pushed;
    const QVariant url = QUrl(QStringLiteral("qrc:/qt/qml/Velkari/chat/DirectChatPage.qml"));
    const QVariant properties = QVariantMap{{QStringLiteral("user"), QVariant::fromValue(partner)}};
    QMetaObject::invokeMethod(app.root(), "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, url),
                              Q_ARG(QVariant, properties));
    QPointer<QObject> chatPage = pushed.value<QObject *>();
    auto *state = chatPage ? chatPage->property("chatState").value<ConversationState *>() : nullptr;
    if (!state || !spinUntil([&] { return state->messages()->count() > 0; }))
        qFatal("the chat page did not open");
    auto *messageList = chatPage->findChild<QQuickItem *>(QStringLiteral("messageView"));
    if (!messageList)
        qFatal("no message list");
    spinFor(1000);
    const Window chatQuiet = observe(
        probe, kQuietSeconds, [&](int step) { moveConversation(messageList, step); }, [] { return false; });
    const int chatSeconds = std::max(1, seconds / 2);
    server.startMessageStream({partner.id()}, seed.me, kConversationRate, chatSeconds);
    const Window chatLoad = observe(
        probe, chatSeconds, [&](int step) { moveConversation(messageList, step); },
        [&] { return server.streamRunning(); });
    const int chatSent = server.streamSent();
    const qint64 newest = server
                              .scalar(QStringLiteral("SELECT MAX(id) FROM messages WHERE sender_id = ? AND "
                                                     "receiver_id = ?"),
                                      {partner.id(), seed.me})
                              .toLongLong();
    QElapsedTimer chatCatchUp;
    chatCatchUp.start();
    const bool chatRight = spinUntil(
        [&] {
            const ChatMessageModel *model = state->messages();
            return model->count() > 0 && model->idAt(model->count() - 1) == newest;
        },
        60000);
    const double chatCatchUpMs = chatCatchUp.elapsed();

    std::printf("load on the signed-in client; the figures beside them: the same window without load, same run\n");
    std::printf("1. %d hub events a second for %d s onto a dashboard of %d contacts and %d groups\n", kDashboardRate,
                seconds, kContacts, kGroups);
    std::printf("    sent %d, received on the hub %d, dashboard loads meanwhile %d\n", sent, dashboardEvents,
                dashboardLoads);
    printWindow("  under load", dashboardLoad, dashboardQuiet);
    std::printf("    resident memory: before %ld kB, peak %ld kB, after %ld kB (%ld kB with the heap trimmed)\n",
                dashboardLoad.rssBeforeKb, dashboardLoad.rssPeakKb, dashboardAfterKb, dashboardTrimmedKb);
    std::printf(
        "    the dashboard equals the server's after the load: %s (%.0f ms after it ended; unread total %lld)\n",
        dashboardRight ? "yes" : "NO", catchUpMs, static_cast<long long>(fresh.unreadTotal()));
    std::printf("2. %d messages a second for %d s onto an open conversation\n", kConversationRate, chatSeconds);
    std::printf("    sent %d, rows in the list at the end %d\n", chatSent, state->messages()->count());
    printWindow("  under load", chatLoad, chatQuiet);
    std::printf("    resident memory: before %ld kB, peak %ld kB, after %ld kB\n", chatLoad.rssBeforeKb,
                chatLoad.rssPeakKb, residentKb());
    std::printf("    the newest message is the last row: %s (%.0f ms after the load ended)\n", chatRight ? "yes" : "NO",
                chatCatchUpMs);
    return dashboardRight && chatRight ? 0 : 1;
}
