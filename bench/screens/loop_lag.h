#pragma once
// How late the GUI thread's event loop runs a timer that asks for every few
// milliseconds: a busy thread shows up as lateness, whatever keeps it busy.
#include <QElapsedTimer>
#include <QList>
#include <QTimer>

namespace velkari::bench {

class LoopLag {
public:
    explicit LoopLag(int intervalMs = 5);
    void start();
    void stop();
    // Milliseconds each tick came after it was due.
    QList<double> lateness() const { return m_lateness; }

private:
    int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = -1;
    QList<double> m_lateness;
};

} // namespace velkari::bench
