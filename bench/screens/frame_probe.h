#pragma once
// When each frame of a window reached the screen, and which state of the scene
// it showed. Frames are numbered by their synchronisation with the GUI thread:
// a frame whose number is above mark() was synchronised after the call, so it
// shows everything the GUI thread had changed before it. This holds for the
// threaded render loop (the numbers are taken on the render thread while the
// GUI thread waits for the sync) and for the basic one alike.
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

class QQuickWindow;

namespace velkari::bench {

class FrameProbe : public QObject {
public:
    struct Frame {
        quint64 sync = 0; // number of the synchronisation the frame showed
        qint64 swappedNs = 0; // on clock()
    };

    explicit FrameProbe(QQuickWindow *window);

    static qint64 nowNs();
    // The number of the last synchronisation started.
    quint64 mark() const { return m_syncs.load(); }
    // Waits until a frame synchronised after `mark` is on screen; its swap time (ns), or -1 after the time-out.
    Frame waitFrameAfter(quint64 mark, int timeoutMs = 20000);
    // Frames swapped at or after `sinceNs`.
    QList<Frame> framesSince(qint64 sinceNs) const;
    // While on, every frame asks for the next one, so the gaps between frames
    // show how long the GUI thread was busy in between.
    void setContinuous(bool on);

private:
    QPointer<QQuickWindow> m_window;
    std::atomic<quint64> m_syncs{0};
    mutable QMutex m_mutex;
    QList<Frame> m_frames;
    bool m_continuous = false;
};

// Runs the event loop until `done` holds (checked every few milliseconds);
// false after the time-out.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000);

// Milliseconds between consecutive frames.
QList<double> frameGapsMs(const QList<FrameProbe::Frame> &frames);

struct Spread {
    double median = 0;
    double p95 = 0;
    double max = 0;
    int count = 0;
    int over = 0; // how many exceed one frame (1000/60 ms plus a little)
};
Spread spreadOf(QList<double> values);
double medianOf(QList<double> values);

// One figure beside its floor and their ratio.
void printFigure(const char *what, double value, double floor, const char *unit = "ms");
void printSpread(const char *what, const Spread &app, const Spread &floor);

long residentKb();

} // namespace velkari::bench
