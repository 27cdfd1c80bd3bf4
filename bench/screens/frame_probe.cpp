/*
 * Records the synchronisation number and swap time of each frame of a window, and turns them into
 * printed figures. Handlers on the render thread add to the list under a mutex, while the GUI
 * thread takes mark(), changes the scene and waits for a later frame. For a longer run,
 * framesSince feeds frameGapsMs, whose gaps go through spreadOf to printSpread.
 */
#include "frame_probe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace velkari::bench {

namespace {
// One clock for all probes, so their times compare. The constructor calls it once to start it
// before the first frame.
const QElapsedTimer &clock()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
// About 17.7 ms: the extra millisecond keeps ordinary jitter from counting, so a gap of 17 ms
// passes and one of 18 ms is over.
constexpr double kOneFrameMs = 1000.0 / 60.0 + 1.0;
} // namespace

FrameProbe::FrameProbe(QQuickWindow *window)
    : m_window(window)
{
    (void)clock();
    // Both run on the render thread in the threaded loop; the GUI thread is
    // blocked during the synchronisation.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this, [this] { ++m_syncs; }, Qt::DirectConnection);
    // Direct, so the time is taken at the swap itself and not when a busy GUI thread gets round to
    // it.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            QMutexLocker lock(&m_mutex);
            m_frames.append(Frame{m_syncs.load(), nowNs()});
        },
        Qt::DirectConnection);
    // Queued to the GUI thread (direct in the basic loop): the next frame is asked for from there.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (m_continuous && m_window)
            m_window->update();
    });
}

qint64 FrameProbe::nowNs()
{
    return clock().nsecsElapsed();
}

void FrameProbe::setContinuous(bool on)
{
    m_continuous = on;
    // Starts the chain: in an idle window no frame would be swapped, and so none would ask for the
    // next.
    if (on && m_window)
        m_window->update();
}

FrameProbe::Frame FrameProbe::waitFrameAfter(quint64 mark, int timeoutMs)
{
    // A swap time of -1 means nothing found, and is what the caller gets after the time-out.
    Frame found{0, -1};
    auto lookup = [&] {
        QMutexLocker lock(&m_mutex);
        // Walks back from the newest frame and stops at the first one not above the mark. With
        // frames 4, 5, 6, 7 and mark 5 it passes 7, then 6, stops at 5 and leaves 6.
        for (auto it = m_frames.crbegin(); it != m_frames.crend() && it->sync > mark; ++it)
            found = *it; // the earliest one after the mark
        return found.swappedNs >= 0;
    };
    // Asks for a frame even if nothing in the scene changed; otherwise the wait could run to its
    // time-out.
    if (m_window)
        m_window->update();
    spinUntil(lookup, timeoutMs);
    return found;
}

QList<FrameProbe::Frame> FrameProbe::framesSince(qint64 sinceNs) const
{
    QMutexLocker lock(&m_mutex);
    QList<Frame> out;
    for (const Frame &frame : m_frames)
        if (frame.swappedNs >= sinceNs)
            out.append(frame);
    return out;
}

// Other events are handled meanwhile, so the GUI thread can still synchronise frames. `done` is
// called again after it has held, so it must bear repeated calls.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the context object, so a time-out still pending when it returns is dropped with
    // it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Gives one gap fewer than there are frames, and none for a single frame or an empty list.
QList<double> frameGapsMs(const QList<FrameProbe::Frame> &frames)
{
    QList<double> gaps;
    for (int i = 1; i < frames.size(); ++i)
        gaps.append((frames[i].swappedNs - frames[i - 1].swappedNs) / 1e6);
    return gaps;
}

Spread spreadOf(QList<double> values)
{
    Spread s;
    if (values.isEmpty())
        return s;
    std::sort(values.begin(), values.end());
    s.count = int(values.size());
    // With an even count this is the upper of the two middle values. For 50 values the median is
    // index 25 and the 95th percentile index 47.
    s.median = values[values.size() / 2];
    s.p95 = values[std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.95))];
    s.max = values.last();
    s.over = int(std::count_if(values.cbegin(), values.cend(), [](double v) { return v > kOneFrameMs; }));
    return s;
}

double medianOf(QList<double> values)
{
    return spreadOf(std::move(values)).median;
}

void printFigure(const char *what, double value, double floor, const char *unit)
{
    // A floor of 0 prints a ratio of 0 instead of dividing by it.
    std::printf("  %-52s %8.2f %s   floor %8.2f %s   ratio %5.2f x\n", what, value, unit, floor, unit,
                floor > 0 ? value / floor : 0.0);
    std::fflush(stdout);
}

void printSpread(const char *what, const Spread &app, const Spread &floor)
{
    std::printf("  %s (%d frames; floor %d frames)\n", what, app.count, floor.count);
    printFigure("  median frame", app.median, floor.median);
    printFigure("  95th percentile frame", app.p95, floor.p95);
    printFigure("  longest frame", app.max, floor.max);
    std::printf("    frames over one frame (16.7 ms)  %d of %d   floor %d of %d\n", app.over, app.count, floor.over,
                floor.count);
    std::fflush(stdout);
}

// Reads the resident size from the proc file system; -1 where that file or its line is not there.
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

} // namespace velkari::bench
