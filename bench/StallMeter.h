#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Longest gap between the ticks of a 1 ms timer while it runs (and to its start and stop), in µs.
// Nominally 1 ms; anything above is time the event loop could not run.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed() / 1000;
            m_longestUs = std::max(m_longestUs, now - m_lastUs);
            m_lastUs = now;
        });
    }
    void start()
    {
        m_longestUs = 0;
        m_clock.start();
        m_lastUs = 0;
        m_timer.start();
    }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    qint64 stopUs()
    {
        m_timer.stop();
        return std::max(m_longestUs, m_clock.nsecsElapsed() / 1000 - m_lastUs);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastUs = 0;
    qint64 m_longestUs = 0;
};
