// Figures for the dashboard page with 5,000 contacts and 1,000 groups, served
// by the development server (on its own thread) to the application's real root
// view in a real window, each beside the same figure for a plain ListView of
// 6,000 one-line text rows measured in the same run:
//   1. from the dashboard answer to the first frame that shows it;
//   2. a refresh in which one unread count changed: from the answer to the
//      frame that shows it, and how many frames that took;
//   3. frame times while moving through the whole list.
// Figures are printed, never judged.
#include "api/answer_tree.h"
#include "bench_app.h"
#include "bench_server.h"
#include "dashboard_seed.h"
#include "dashboard_page_state.h"
#include "floor_list.h"
#include "frame_probe.h"
#include "models/ignore_future.h"
#include "list_flick.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>

using namespace velkari;
using namespace velkari::bench;

namespace {

constexpr int kRows = kContacts + kGroups;
constexpr int kWidth = 1180;
constexpr int kHeight = 780;
constexpr int kFirstRuns = 3;
constexpr int kChangeRuns = 10;
// Conversations brought to the top by one refresh under a stream of messages.
constexpr int kMovedToTop = 150;
// Rows brought into view per frame while moving through a list.
constexpr int kRowsPerFrame = 10;
// One frame at 60 Hz, and a little for the clock.
constexpr double kOneFrameMs = 1000.0 / 60.0 + 1.0;

struct Timing {
    qint64 startNs = -1;
    quint64 startMark = 0;
    qint64 appliedNs = -1;
    quint64 appliedMark = 0;
    qint64 dashboardNs = -1; // the controller published the decoded dashboard
};

double ms(qint64 fromNs, qint64 toNs)
{
    return (toNs - fromNs) / 1e6;
}

// The longest gap between frames from `fromNs` up to the frame `until`.
double longestGap(FrameProbe &probe, qint64 fromNs, const FrameProbe::Frame &until)
{
    QList<FrameProbe::Frame> frames;
    for (const FrameProbe::Frame &frame : probe.framesSince(fromNs))
        if (frame.swappedNs <= until.swappedNs)
            frames.append(frame);
    // The gap that spans the start counts from the start.
    double longest = frames.isEmpty() ? ms(fromNs, until.swappedNs) : ms(fromNs, frames.first().swappedNs);
    for (double gap : frameGapsMs(frames))
        longest = std::max(longest, gap);
    return longest;
}

// The GUI thread's steps for one answer, each timed apart on the dashboard the
// page shows: the answer's text to records, records to rows, rows into a model.
struct Breakdown {
    double decode = 0;
    double build = 0;
    double firstApply = 0;
    double overEmptyApply = 0;
    double changeApply = 0;
    double movedApply = 0;
};

Breakdown measureSteps(const ChatDashboard &dashboard)
{
    Breakdown b;
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("success"), true},
                                                      {QStringLiteral("message"), QStringLiteral("Tamam")},
                                                      {QStringLiteral("data"), dashboard.toJson()}})
                                .toJson(QJsonDocument::Compact);
    // The client's own path, as the dashboard request takes it.
    auto decodeOnce
        = [&body] { return decodeRecordAnswer<ChatDashboard>(body, "application/json; charset=utf-8", 200); };
    QList<double> decode, build, first, overEmpty, change, moved;
    for (int run = 0; run < 5; ++run) {
        DashboardRowModel model;
        {
            qint64 t = FrameProbe::nowNs();
            const ChatDashboard decoded = decodeOnce();
            decode << ms(t, FrameProbe::nowNs());
            t = FrameProbe::nowNs();
            QList<DashboardRow> rows = buildDashboardRows(decoded, DashboardView{});
            build << ms(t, FrameProbe::nowNs());
            t = FrameProbe::nowNs();
            model.replaceAll(std::move(rows));
            first << ms(t, FrameProbe::nowNs());
        }
        {
            // As the page has it: the empty dashboard's counters and headers first.
            DashboardRowModel shown;
            shown.replaceAll(buildDashboardRows(ChatDashboard::empty(), DashboardView{}));
            QList<DashboardRow> rows = buildDashboardRows(decodeOnce(), DashboardView{});
            const qint64 t = FrameProbe::nowNs();
            shown.replaceAll(std::move(rows));
            overEmpty << ms(t, FrameProbe::nowNs());
        }
        // A refresh: a second answer, decoded apart, with one count changed;
        // the model holds the only copy of the first one, as in the page.
        QList<DashboardRow> changed = buildDashboardRows(decodeOnce(), DashboardView{});
        for (DashboardRow &row : changed)
            if (row.kind == DashboardRow::Kind::Metrics)
                row.unreadTotal += 1;
        qint64 t = FrameProbe::nowNs();
        model.replaceAll(std::move(changed));
        change << ms(t, FrameProbe::nowNs());
        // A refresh under a stream of messages: conversations spread through
        // the list (every 37th row from the end) come to the top of the contacts.
        QList<DashboardRow> reordered = buildDashboardRows(decodeOnce(), DashboardView{});
        const int top
            = int(std::find_if(reordered.cbegin(), reordered.cend(),
                               [](const DashboardRow &row) { return row.kind == DashboardRow::Kind::Contact; })
                  - reordered.cbegin());
        QList<DashboardRow> brought;
        for (int i = int(reordered.size()) - 1; i > top && brought.size() < kMovedToTop; i -= 37)
            if (reordered.at(i).kind == DashboardRow::Kind::Contact)
                brought.append(reordered.takeAt(i));
        for (DashboardRow &row : brought)
            reordered.insert(top, std::move(row));
        t = FrameProbe::nowNs();
        model.replaceAll(std::move(reordered));
        moved << ms(t, FrameProbe::nowNs());
    }
    b.decode = medianOf(decode);
    b.build = medianOf(build);
    b.firstApply = medianOf(first);
    b.overEmptyApply = medianOf(overEmpty);
    b.changeApply = medianOf(change);
    b.movedApply = medianOf(moved);
    return b;
}

struct Figures {
    QList<double> firstApplied, firstFrame, firstLongest;
    QList<double> firstDashboard, changeDashboard; // answer to the controller's dashboard
    QList<double> changeApplied, changeFrame, changeFrames, changeLongest;
    int changeWithinOne = 0;
    Spread flick;
    int flickEndRow = -1; // the row in the middle after the flick
    Breakdown steps;
};

Figures measureFloor()
{
    Figures f;
    FloorList floor(kWidth, kHeight);
    FrameProbe probe(floor.window());
    probe.setContinuous(true);
    probe.waitFrameAfter(probe.mark());
    const QStringList rows = FloorList::rows(kRows);
    for (int run = 0; run < kFirstRuns; ++run) {
        floor.model().setStringList({});
        probe.waitFrameAfter(probe.mark());
        const qint64 start = FrameProbe::nowNs();
        floor.model().setStringList(rows);
        const qint64 applied = FrameProbe::nowNs();
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        f.firstApplied << ms(start, applied);
        f.firstFrame << ms(start, frame.swappedNs);
        f.firstLongest << longestGap(probe, start, frame);
    }
    for (int run = 0; run < kChangeRuns; ++run) {
        probe.waitFrameAfter(probe.mark());
        const qint64 start = FrameProbe::nowNs();
        const quint64 startMark = probe.mark();
        floor.model().setData(floor.model().index(1), QStringLiteral("Satır 1 — değişti %1").arg(run));
        const qint64 applied = FrameProbe::nowNs();
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        f.changeApplied << ms(start, applied);
        f.changeFrame << ms(start, frame.swappedNs);
        f.changeFrames << double(frame.sync - startMark);
        f.changeLongest << longestGap(probe, start, frame);
        f.changeWithinOne += f.changeLongest.last() <= kOneFrameMs ? 1 : 0;
    }
    probe.setContinuous(false);
    f.flick = spreadOf(frameGapsMs(flickThrough(floor.list(), probe, kRows / kRowsPerFrame, FlickDirection::Down)));
    f.flickEndRow = middleRow(floor.list());
    return f;
}

Figures measureApp(BenchServer &server, const DashboardSeed &seed)
{
    Figures f;
    BenchApp app(server.baseUrl());
    app.window()->resize(kWidth, kHeight);
    FrameProbe probe(app.window());
    app.signIn(QLatin1String(kDashboardEmail), QLatin1String(kDashboardPassword));
    auto *page = app.root()->findChild<DashboardPageState *>();
    auto *list = app.root()->findChild<QQuickItem *>(QStringLiteral("dashboardList"));
    if (!page || !list)
        qFatal("no dashboard page");
    DashboardRowModel *model = page->rows();

    Timing timing;
    app.onAnswer([&](QNetworkReply *reply) {
        if (reply->url().path().endsWith(QLatin1String("/chats"))) {
            timing.startNs = FrameProbe::nowNs();
            timing.startMark = probe.mark();
        }
    });
    auto applied = [&] {
        if (timing.startNs < 0)
            return;
        timing.appliedNs = FrameProbe::nowNs();
        timing.appliedMark = probe.mark();
    };
    QObject::connect(app.controller(), &VelkariController::dashboardChanged, model, [&] {
        if (timing.startNs >= 0 && timing.dashboardNs < 0)
            timing.dashboardNs = FrameProbe::nowNs();
    });
    QObject::connect(model, &DashboardRowModel::countChanged, model, applied);
    QObject::connect(model, &DashboardRowModel::dataChanged, model, applied);
    auto refresh = [&] {
        timing = Timing{};
        ignoreFuture(app.controller()->refreshDashboard(true), QStringLiteral("Bench refresh skipped"));
    };
    probe.setContinuous(true);

    for (int run = 0; run < kFirstRuns; ++run) {
        if (run > 0) {
            clearDashboardConversations(server);
            refresh();
            if (!spinUntil([&] { return model->count() < 10; }))
                qFatal("the dashboard did not empty");
            probe.waitFrameAfter(probe.mark());
        }
        seedDashboardConversations(server, seed);
        refresh();
        if (!spinUntil([&] { return model->count() >= kRows && timing.appliedNs > 0; }, 120000))
            qFatal("the dashboard did not show its rows (%d)", model->count());
        const FrameProbe::Frame frame = probe.waitFrameAfter(timing.appliedMark);
        f.firstApplied << ms(timing.startNs, timing.appliedNs);
        f.firstDashboard << ms(timing.startNs, timing.dashboardNs);
        f.firstFrame << ms(timing.startNs, frame.swappedNs);
        f.firstLongest << longestGap(probe, timing.startNs, frame);
    }

    // The newest conversation (the last contact's) is on top; a message from
    // that contact changes its unread count and the total, and moves nothing.
    const qint64 sender = seed.contacts.last();
    for (int run = 0; run < kChangeRuns; ++run) {
        server.exec(
            QStringLiteral("INSERT INTO messages (sender_id, receiver_id, content, sent_at) VALUES (?, ?, ?, ?)"),
            {sender, seed.me, QStringLiteral("Yeni %1").arg(run), QDateTime::currentMSecsSinceEpoch()});
        probe.waitFrameAfter(probe.mark());
        refresh();
        if (!spinUntil([&] { return timing.appliedNs > 0; }, 60000))
            qFatal("the changed count did not arrive");
        const FrameProbe::Frame frame = probe.waitFrameAfter(timing.appliedMark);
        f.changeApplied << ms(timing.startNs, timing.appliedNs);
        f.changeDashboard << ms(timing.startNs, timing.dashboardNs);
        f.changeFrame << ms(timing.startNs, frame.swappedNs);
        f.changeFrames << double(frame.sync - timing.startMark);
        f.changeLongest << longestGap(probe, timing.startNs, frame);
        f.changeWithinOne += f.changeLongest.last() <= kOneFrameMs ? 1 : 0;
    }
    probe.setContinuous(false);

    f.steps = measureSteps(app.controller()->dashboard());

    list->setProperty("contentY", list->property("originY"));
    f.flick = spreadOf(frameGapsMs(flickThrough(list, probe, kRows / kRowsPerFrame, FlickDirection::Down)));
    f.flickEndRow = middleRow(list);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    BenchServer server;
    const DashboardSeed seed = seedDashboardUsers(server);

    const Figures floor = measureFloor();
    const Figures app = measureApp(server, seed);

    std::printf("dashboard of %d contacts and %d groups, beside a plain ListView of %d one-line rows\n", kContacts,
                kGroups, kRows);
    std::printf("first display (median of %d; the floor: rows handed to its model):\n", kFirstRuns);
    printFigure("answer to rows applied", medianOf(app.firstApplied), medianOf(floor.firstApplied));
    std::printf("    of which answer to the controller's decoded dashboard %.2f ms\n", medianOf(app.firstDashboard));
    printFigure("answer to the first frame showing them", medianOf(app.firstFrame), medianOf(floor.firstFrame));
    printFigure("longest frame meanwhile", medianOf(app.firstLongest), medianOf(floor.firstLongest));
    std::printf("one unread count changed (median of %d; the floor: one row's text set):\n", kChangeRuns);
    printFigure("answer to row changed", medianOf(app.changeApplied), medianOf(floor.changeApplied));
    std::printf("    of which answer to the controller's decoded dashboard %.2f ms\n", medianOf(app.changeDashboard));
    printFigure("answer to the frame showing it", medianOf(app.changeFrame), medianOf(floor.changeFrame));
    printFigure("longest frame meanwhile", medianOf(app.changeLongest), medianOf(floor.changeLongest));
    std::printf("    no frame over one frame (16.7 ms) between the answer and the change on screen: %d of %d runs   "
                "floor %d of %d\n",
                app.changeWithinOne, kChangeRuns, floor.changeWithinOne, kChangeRuns);
    std::printf("    frames from the answer to the one showing the change (1 = the next): median %.0f   floor %.0f\n",
                medianOf(app.changeFrames), medianOf(floor.changeFrames));
    std::printf("the GUI thread's steps for one such answer, timed apart (median of 5):\n");
    std::printf("  answer bytes to records                     %8.2f ms\n", app.steps.decode);
    std::printf("  records to rows                              %8.2f ms\n", app.steps.build);
    std::printf("  rows into an empty model                     %8.2f ms\n", app.steps.firstApply);
    std::printf("  rows into the empty dashboard's rows         %8.2f ms\n", app.steps.overEmptyApply);
    std::printf("  rows into the model, one row changed         %8.2f ms\n", app.steps.changeApply);
    std::printf("  rows into the model, %d contacts to the top %8.2f ms\n", kMovedToTop, app.steps.movedApply);
    std::printf("moving through the whole list, %d rows per frame:\n", kRowsPerFrame);
    printSpread("frame times", app.flick, floor.flick);
    std::printf("    row in the middle at the end: %d   floor %d\n", app.flickEndRow, floor.flickEndRow);
    return 0;
}
