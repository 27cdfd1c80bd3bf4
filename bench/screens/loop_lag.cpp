/*
 * Measures by how much the time between two ticks of a precise timer exceeds its interval; start()
 * drops the figures of an earlier run.
 */
#include "loop_lag.h"

#include <algorithm>

namespace velkari::bench {

LoopLag::LoopLag(int intervalMs)
    : m_intervalMs(intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        // The first tick has no predecessor to measure from. At 5 ms, a gap of 12 ms adds 7 and an
        // early tick adds 0.
        if (m_lastNs >= 0)
            m_lateness.append(std::max(0.0, (now - m_lastNs) / 1e6 - m_intervalMs));
        m_lastNs = now;
    });
}

void LoopLag::start()
{
    m_lateness.clear();
    m_lastNs = -1;
    m_clock.start();
    m_timer.start();
}

void LoopLag::stop()
{
    m_timer.stop();
}

} // namespace velkari::bench
