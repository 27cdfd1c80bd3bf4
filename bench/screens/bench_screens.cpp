// Figures for the sign-in screen, each beside an empty Material window measured
// in the same run and the same way:
//   1. cold start: from starting a fresh process to its first frame on screen
//      (median of several alternating runs), and the ratio to the empty window;
//   2. resident memory after signing in (home shell shown), and how far it is
//      above the empty window's after its first frame;
//   3. start with a stored session (a demo account signed in by an earlier run)
//      to the first frame of the dashboard showing its contacts;
//   4. the same start from the local store with the server unreachable: to the
//      first frame showing the stored dashboard, of the demo data and of 6,000
//      rows (5,000 contacts, 1,000 groups);
//   5. writing the local store after a 6,000-row dashboard load: the time to
//      the disk, the memory it takes, and the longest GUI frame meanwhile.
// Beside the empty window, the same window with one line of text: the first
// text of a window costs time and memory of its own here (fonts, glyphs, and
// the software renderer compiling the text shaders), whatever the screen.
// The parent runs an in-process development server with the demo data and
// starts itself as the measured child processes ("--child empty|text|signin|stored|restored|write").
#include "app/app_services.h"
#include "bench_server.h"
#include "dashboard_page_state.h"
#include "dashboard_seed.h"
#include "dev_server.h"
#include "frame_probe.h"
#include "models/ignore_future.h"
#include "login_panel_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRuns = 5;
const char kEmail[] = "bench@velkari.test";

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// With VELKARI_BENCH_SMAPS set, the measured child leaves its memory map there
// (to see which libraries and heaps the figure is made of).
void keepMemoryMap(const char *mode)
{
    const QString dir = qEnvironmentVariable("VELKARI_BENCH_SMAPS");
    if (dir.isEmpty())
        return;
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(dir + QLatin1Char('/') + QLatin1String(mode) + QLatin1String(".smaps"));
    // /proc files report no size: read them as a stream.
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(in.readAll());
}

void report(const char *what, long value)
{
    std::printf("%s %ld\n", what, value);
    std::fflush(stdout);
}

// Reports "frame" the moment the first frame of the engine's window drawn
// while `ready` holds is swapped, then calls `then` on the GUI thread. Both are
// watched on the render thread: while something animates, the GUI thread is
// already waiting for the next frame when one is swapped, and a report from
// there would come a frame late.
void afterFrameWhere(QQmlApplicationEngine &engine, std::function<bool()> ready, std::function<void()> then)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        qFatal("no window");
    struct Watch {
        std::atomic<bool> readyAtSync{false};
        std::atomic<bool> done{false};
    };
    auto watch = std::make_shared<Watch>();
    // The GUI thread waits during the synchronisation: its objects may be read.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [watch, ready] {
            if (!watch->done)
                watch->readyAtSync = ready();
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [watch, window, then] {
            if (watch->done || !watch->readyAtSync)
                return;
            watch->done = true;
            report("frame", 0);
            QMetaObject::invokeMethod(window, then, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

// Reports the resident memory `afterMs` after now (the view settled), leaving
// the memory map as `mode`, and ends the child.
void reportMemoryAndQuit(const char *mode, int afterMs)
{
    QTimer::singleShot(afterMs, [mode] {
        keepMemoryMap(mode);
        report("rss_kb", residentKb());
        QCoreApplication::quit();
    });
}

// Ends the child with `failure` if it is still running after 30 s.
void failAfterTimeout(const char *failure)
{
    QTimer::singleShot(30000, [failure] {
        std::fprintf(stderr, "%s\n", failure);
        QCoreApplication::exit(1);
    });
}

const char kEmptyWindow[] = "import QtQuick\n"
                            "import QtQuick.Controls\n"
                            "import QtQuick.Controls.Material\n"
                            "ApplicationWindow {\n"
                            "    visible: true; width: 1180; height: 780\n"
                            "    Material.theme: Material.Dark\n"
                            "}\n";

// The empty window with one line of text: what the first text of any window
// costs here (the font set-up, glyphs and text shaders), apart from our screens.
const char kTextWindow[] = "import QtQuick\n"
                           "import QtQuick.Controls\n"
                           "import QtQuick.Controls.Material\n"
                           "ApplicationWindow {\n"
                           "    visible: true; width: 1180; height: 780\n"
                           "    Material.theme: Material.Dark\n"
                           "    Label { anchors.centerIn: parent; text: \"Siyah ve deep orange temal\u0131\" }\n"
                           "}\n";

int runChild(int argc, char **argv, const QString &mode)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    std::unique_ptr<velkari::AppServices> services;
    if (mode == QLatin1String("empty") || mode == QLatin1String("text")) {
        // The same style the app gets from its bundled configuration.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        const bool empty = mode == QLatin1String("empty");
        engine.loadData(empty ? kEmptyWindow : kTextWindow);
        afterFrameWhere(
            engine, [] { return true; }, [empty] { reportMemoryAndQuit(empty ? "empty" : "text", 500); });
        return app.exec();
    }

    // The application's own composition and root view; the session in memory,
    // or in the settings file VELKARI_BENCH_STORE (kept between runs).
    const QUrl base(qEnvironmentVariable("VELKARI_BENCH_BASE"));
    const QString storeFile = qEnvironmentVariable("VELKARI_BENCH_STORE");
    std::shared_ptr<velkari::KeyValueStore> store;
    if (storeFile.isEmpty())
        store = std::make_shared<velkari::MemoryKeyValueStore>();
    else
        store = std::make_shared<velkari::SettingsKeyValueStore>(storeFile);
    // The local store in VELKARI_BENCH_STOREDIR, when set.
    services = std::make_unique<velkari::AppServices>(store, base,
                                                      std::make_shared<velkari::FixedKeySource>(QByteArray(32, 'b')),
                                                      qEnvironmentVariable("VELKARI_BENCH_STOREDIR"));
    velkari::VelkariController *controller = services->controller.get();
    // In the application's order: the start-up begins before the views are built.
    velkari::ignoreFuture(controller->bootstrap(), QStringLiteral("Bootstrap skipped"));
    if (!velkari::mountScreens(engine, controller))
        qFatal("the root view did not load");
    QObject *root = engine.rootObjects().value(0);
    if (mode == QLatin1String("write")) {
        // A stored session online with an empty local store: the dashboard loads and is written.
        auto *window = qobject_cast<QQuickWindow *>(root);
        auto probe = std::make_shared<velkari::bench::FrameProbe>(window);
        probe->setContinuous(true);
        const int rows = qEnvironmentVariableIntValue("VELKARI_BENCH_ROWS");
        velkari::LocalStore *local = services->localStore.get();
        auto loaded = [controller, rows] {
            const velkari::ChatDashboard d = controller->dashboard();
            return d.contacts().size() + d.groups().size() >= rows;
        };
        // Written from the turn after the dashboard changed: from its change to the disk.
        qint64 start = 0;
        long before = 0;
        QObject::connect(controller, &velkari::VelkariController::dashboardChanged, controller, [&] {
            if (start == 0 && loaded()) {
                start = velkari::bench::FrameProbe::nowNs();
                before = residentKb();
            }
        });
        if (!velkari::bench::spinUntil([&] { return start != 0; }, 30000))
            qFatal("the dashboard did not load");
        long peak = before;
        bool flushed = false;
        auto flush = [](velkari::LocalStore *store, bool *done) -> QCoro::Task<void> {
            co_await store->flushed();
            *done = true;
        };
        if (local) {
            velkari::ignoreFuture(flush(local, &flushed), QStringLiteral("Flush skipped"));
        } else {
            // The floor: the same load without a store, watched for as long as a write took.
            QTimer::singleShot(qEnvironmentVariableIntValue("VELKARI_BENCH_WINDOW_MS"), [&flushed] { flushed = true; });
        }
        velkari::bench::spinUntil([&] {
            peak = std::max(peak, residentKb());
            return flushed;
        });
        const qint64 end = velkari::bench::FrameProbe::nowNs();
        QList<double> gaps = velkari::bench::frameGapsMs(probe->framesSince(start));
        report("write_us", (end - start) / 1000);
        report("write_peak_kb", peak - before);
        report("write_longest_frame_us", gaps.isEmpty() ? 0 : long(*std::max_element(gaps.begin(), gaps.end()) * 1000));
        report("rss_kb", residentKb());
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        return app.exec();
    }
    if (mode == QLatin1String("stored") || mode == QLatin1String("restored")) {
        // The dashboard is there once its rows hold a contact of the stored account.
        auto dashboardShown = [root] {
            auto *page = root->findChild<velkari::DashboardPageState *>();
            if (!page)
                return false;
            for (int i = 0; i < page->rows()->rowCount(); ++i) {
                if (page->rows()->at(i).kind == velkari::DashboardRow::Kind::Contact)
                    return true;
            }
            return false;
        };
        afterFrameWhere(engine, dashboardShown, [] { reportMemoryAndQuit("stored", 500); });
        // Restored: the server is unreachable, so what shows came from the local store.
        failAfterTimeout("the stored session did not reach the dashboard");
        return app.exec();
    }
    // The sign-in screen is there once its panel state exists (before that: the loading screen).
    auto signInShown = [root] { return root->findChild<velkari::LoginPanelState *>() != nullptr; };
    afterFrameWhere(engine, signInShown, [root, controller] {
        // Sign in through the panel's own flow as soon as its challenge is there.
        auto *state = root->findChild<velkari::LoginPanelState *>();
        auto signIn = [state] {
            const QString email = qEnvironmentVariable("VELKARI_BENCH_EMAIL");
            state->setEmail(email.isEmpty() ? QLatin1String(kEmail) : email);
            state->setPassword(qEnvironmentVariable("VELKARI_BENCH_PASSWORD"));
            state->security()->setCode(state->security()->codeText());
            state->login();
        };
        if (state->security()->loading() || !state->security()->hasChallenge())
            QObject::connect(state->security(), &velkari::SecurityPanelState::changed, state, [state, signIn] {
                static bool done = false;
                if (!done && !state->security()->loading() && state->security()->hasChallenge()) {
                    done = true;
                    signIn();
                }
            });
        else
            signIn();
        QObject::connect(controller, &velkari::VelkariController::changed, controller, [controller] {
            static bool done = false;
            if (done || !controller->signedIn())
                return;
            done = true;
            // Let the home shell build and draw before reading the figure.
            reportMemoryAndQuit("signin", 1000);
        });
    });
    failAfterTimeout("sign-in did not finish");
    return app.exec();
}

struct ChildRun {
    qint64 firstFrameMs = -1;
    long rssKb = -1;
    QHash<QByteArray, long> figures; // the other "name value" lines
};

ChildRun measure(const QString &mode, const QUrl &base, const QString &password,
                 const QHash<QString, QString> &extraEnv = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELKARI_BENCH_BASE"), base.toString());
    env.insert(QStringLiteral("VELKARI_BENCH_PASSWORD"), password);
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    // VELKARI_BENCH_WRAP runs each child under a tool ("heaptrack -o /tmp/ht", "perf record -g").
    QStringList command = qEnvironmentVariable("VELKARI_BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--child") << mode;
    child.start(command.takeFirst(), command);
    QByteArray pending;
    // The development server lives on this thread: wait in the event loop, so
    // that it answers the child's requests at once (a blocking read of the
    // child's output held each answer back up to the read's time-out).
    QTimer tick;
    tick.start(50);
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pending += child.readAll();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> parts = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (parts.value(0) == "frame" && run.firstFrameMs < 0)
                run.firstFrameMs = clock.elapsed();
            else if (parts.value(0) == "rss_kb")
                run.rssKb = parts.value(1).toLong();
            else if (parts.size() == 2)
                run.figures.insert(parts.value(0), parts.value(1).toLong());
        }
        if (clock.elapsed() > 60000) {
            child.kill();
            break;
        }
    }
    child.waitForFinished(5000);
    return run;
}

template <typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T() : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return runChild(argc, argv, QString::fromLatin1(argv[i + 1]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    velkari::devserver::DevServer::Options options;
    options.dataDir = dir.path();
    options.seedDemo = true;
    velkari::devserver::DevServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "server: %s\n", qPrintable(error));
        return 1;
    }
    const QString password = QStringLiteral("Bench-sifre-1");
    server.createUser(QLatin1String(kEmail), password, QStringLiteral("Bench"));

    // A demo account signed in once, its session kept in a settings file for the "stored" runs.
    const QHash<QString, QString> stored{
        {QStringLiteral("VELKARI_BENCH_STORE"), dir.filePath(QStringLiteral("stored-session.ini"))},
        {QStringLiteral("VELKARI_BENCH_EMAIL"), QStringLiteral("ayse@velkari.test")}};
    if (measure(QStringLiteral("signin"), server.baseUrl(), server.demoPassword(), stored).rssKb < 0) {
        std::fprintf(stderr, "the demo account did not sign in\n");
        return 1;
    }

    // The local store: the demo account's, and one of 6,000 rows written by the "write" runs.
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:9/"));
    QHash<QString, QString> restoredDemo = stored;
    restoredDemo.insert(QStringLiteral("VELKARI_BENCH_STOREDIR"), dir.filePath(QStringLiteral("store-demo")));
    if (measure(
            QStringLiteral("write"), server.baseUrl(), server.demoPassword(),
            {{QStringLiteral("VELKARI_BENCH_STORE"), stored.value(QStringLiteral("VELKARI_BENCH_STORE"))},
             {QStringLiteral("VELKARI_BENCH_STOREDIR"), restoredDemo.value(QStringLiteral("VELKARI_BENCH_STOREDIR"))},
             {QStringLiteral("VELKARI_BENCH_ROWS"), QStringLiteral("1")}})
            .rssKb
        < 0) {
        std::fprintf(stderr, "the demo dashboard was not stored\n");
        return 1;
    }
    velkari::bench::BenchServer big;
    const velkari::bench::DashboardSeed seed = velkari::bench::seedDashboardUsers(big);
    velkari::bench::seedDashboardConversations(big, seed);
    const QHash<QString, QString> bigSession{
        {QStringLiteral("VELKARI_BENCH_STORE"), dir.filePath(QStringLiteral("big-session.ini"))},
        {QStringLiteral("VELKARI_BENCH_EMAIL"), QLatin1String(velkari::bench::kDashboardEmail)}};
    if (measure(QStringLiteral("signin"), big.baseUrl(), QLatin1String(velkari::bench::kDashboardPassword), bigSession)
            .rssKb
        < 0) {
        std::fprintf(stderr, "the 6,000-row account did not sign in\n");
        return 1;
    }
    QList<long> writeUs, writePeak, writeFrame;
    QHash<QString, QString> restoredBig = bigSession;
    for (int i = 0; i < kRuns; ++i) {
        // Each write run starts from an empty store; the last one's is the one restored below.
        restoredBig.insert(QStringLiteral("VELKARI_BENCH_STOREDIR"),
                           dir.filePath(QStringLiteral("store-big-%1").arg(i)));
        QHash<QString, QString> env = restoredBig;
        env.insert(QStringLiteral("VELKARI_BENCH_ROWS"),
                   QString::number(velkari::bench::kContacts + velkari::bench::kGroups));
        const ChildRun write = measure(QStringLiteral("write"), big.baseUrl(), QString(), env);
        if (!write.figures.contains("write_us")) {
            std::fprintf(stderr, "a store write run failed\n");
            return 1;
        }
        writeUs << write.figures.value("write_us");
        writePeak << write.figures.value("write_peak_kb");
        writeFrame << write.figures.value("write_longest_frame_us");
    }
    // The floor of the frame figure: the same 6,000-row load without a store.
    QList<long> floorFrame;
    for (int i = 0; i < kRuns; ++i) {
        QHash<QString, QString> env = bigSession;
        env.insert(QStringLiteral("VELKARI_BENCH_ROWS"),
                   QString::number(velkari::bench::kContacts + velkari::bench::kGroups));
        env.insert(QStringLiteral("VELKARI_BENCH_WINDOW_MS"), QString::number(median(writeUs) / 1000));
        const ChildRun load = measure(QStringLiteral("write"), big.baseUrl(), QString(), env);
        if (!load.figures.contains("write_longest_frame_us")) {
            std::fprintf(stderr, "a load run without a store failed\n");
            return 1;
        }
        floorFrame << load.figures.value("write_longest_frame_us");
    }
    QList<qint64> restoredDemoStart, restoredBigStart, restoreEmptyStart;
    for (int i = 0; i < kRuns; ++i) {
        const ChildRun empty = measure(QStringLiteral("empty"), server.baseUrl(), password);
        const ChildRun demo = measure(QStringLiteral("restored"), unreachable, QString(), restoredDemo);
        const ChildRun many = measure(QStringLiteral("restored"), unreachable, QString(), restoredBig);
        if (empty.firstFrameMs < 0 || demo.firstFrameMs < 0 || many.firstFrameMs < 0) {
            std::fprintf(stderr, "a restored run failed\n");
            return 1;
        }
        restoreEmptyStart << empty.firstFrameMs;
        restoredDemoStart << demo.firstFrameMs;
        restoredBigStart << many.firstFrameMs;
    }

    QList<qint64> emptyStart, textStart, signInStart, storedStart;
    QList<long> emptyRss, textRss, signedInRss, storedRss;
    // One unmeasured round first: it warms the disk cache for all of them.
    measure(QStringLiteral("empty"), server.baseUrl(), password);
    measure(QStringLiteral("text"), server.baseUrl(), password);
    measure(QStringLiteral("signin"), server.baseUrl(), password);
    measure(QStringLiteral("stored"), server.baseUrl(), password, stored);
    for (int i = 0; i < kRuns; ++i) {
        const ChildRun empty = measure(QStringLiteral("empty"), server.baseUrl(), password);
        const ChildRun text = measure(QStringLiteral("text"), server.baseUrl(), password);
        const ChildRun signIn = measure(QStringLiteral("signin"), server.baseUrl(), password);
        const ChildRun session = measure(QStringLiteral("stored"), server.baseUrl(), password, stored);
        if (empty.firstFrameMs < 0 || text.firstFrameMs < 0 || text.rssKb < 0 || signIn.firstFrameMs < 0
            || session.firstFrameMs < 0 || empty.rssKb < 0 || signIn.rssKb < 0 || session.rssKb < 0) {
            std::fprintf(stderr, "a measured run failed\n");
            return 1;
        }
        emptyStart << empty.firstFrameMs;
        textStart << text.firstFrameMs;
        textRss << text.rssKb;
        signInStart << signIn.firstFrameMs;
        storedStart << session.firstFrameMs;
        emptyRss << empty.rssKb;
        signedInRss << signIn.rssKb;
        storedRss << session.rssKb;
    }
    const qint64 e = median(emptyStart), s = median(signInStart);
    const long er = median(emptyRss), sr = median(signedInRss);
    std::printf("cold start to first frame (median of %d):\n", kRuns);
    std::printf("  empty Material window   %6lld ms\n", static_cast<long long>(e));
    std::printf("  sign-in screen          %6lld ms\n", static_cast<long long>(s));
    std::printf("  ratio                   %6.2f x   (aim: at most 1.5 x)\n", double(s) / double(e));
    // The machine's speed drifts between rounds; the two windows of one round
    // start back to back, so their ratio drifts less than the medians do.
    QList<double> roundRatios;
    for (int i = 0; i < emptyStart.size(); ++i)
        roundRatios << double(signInStart[i]) / double(emptyStart[i]);
    std::printf("  ratio within each round: median %.2f x (", median(roundRatios));
    for (int i = 0; i < roundRatios.size(); ++i)
        std::printf(i ? " %.2f" : "%.2f", roundRatios[i]);
    std::printf(")\n");
    const qint64 t = median(textStart);
    std::printf("  the empty window with one line of text %6lld ms (%.2f x the empty window; the sign-in screen is "
                "%.2f x this one)\n",
                static_cast<long long>(t), double(t) / double(e), double(s) / double(t));
    const qint64 st = median(storedStart);
    std::printf("  stored session to the dashboard with the demo data %6lld ms   (%.2f x the empty window)\n",
                static_cast<long long>(st), double(st) / double(e));
    const qint64 re = median(restoreEmptyStart);
    std::printf("start from the local store, server unreachable, to the first frame showing the stored dashboard "
                "(median of %d):\n",
                kRuns);
    std::printf("  empty Material window (same rounds)       %6lld ms\n", static_cast<long long>(re));
    std::printf(
        "  demo data                                 %6lld ms   (%.2f x the empty window; aim: at most 1.5 x)\n",
        static_cast<long long>(median(restoredDemoStart)), double(median(restoredDemoStart)) / double(re));
    std::printf(
        "  6,000 rows                                %6lld ms   (%.2f x the empty window; aim: at most 1.5 x)\n",
        static_cast<long long>(median(restoredBigStart)), double(median(restoredBigStart)) / double(re));
    std::printf("writing the local store after a 6,000-row dashboard load (median of %d):\n", kRuns);
    std::printf("  to the disk, on the store's thread        %6.1f ms\n", median(writeUs) / 1000.0);
    std::printf("  memory meanwhile, peak above before       %6.1f MB\n", median(writePeak) / 1024.0);
    std::printf("  longest GUI frame meanwhile               %6.1f ms   (aim: within one frame, 16.7 ms)\n",
                median(writeFrame) / 1000.0);
    std::printf("  the same load without a store, as long    %6.1f ms   (the dashboard's own frames)\n",
                median(floorFrame) / 1000.0);
    std::printf("resident memory (median of %d):\n", kRuns);
    std::printf("  empty Material window   %6.1f MB\n", er / 1024.0);
    std::printf("  with one line of text   %6.1f MB\n", median(textRss) / 1024.0);
    std::printf("  after sign-in           %6.1f MB\n", sr / 1024.0);
    std::printf("  above the empty window  %6.1f MB   (aim: at most 60 MB)\n", (sr - er) / 1024.0);
    std::printf("  ratio                   %6.2f x   (%.2f x the window with one line of text)\n",
                double(sr) / double(er), double(sr) / double(median(textRss)));
    std::printf("  stored session, dashboard with the demo data shown %6.1f MB (%.2f x)\n", median(storedRss) / 1024.0,
                double(median(storedRss)) / double(er));
    return 0;
}
