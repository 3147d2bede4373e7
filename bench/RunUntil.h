#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until done() holds (checked every ms) or 30 s have passed; returns done().
inline bool runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return done();
}

// Runs the event loop for `milliseconds`.
inline void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
