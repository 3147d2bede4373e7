#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tools {

// Hands queued text to a sink (a text box's insertion) at most one slice per turn of the event
// loop: a text box lays out what it is given at once, so a megabyte handed over whole holds the
// window for a long time, while slices let timers, input and painting run between them. A CR LF
// pair is never split between two slices.
class TextFeed : public QObject {
    Q_OBJECT
public:
    // Characters per slice: a few milliseconds of layout for a monospace box.
    static constexpr int kSlice = 16 * 1024;

    explicit TextFeed(std::function<void(const QString &)> sink, QObject *parent = nullptr, int slice = kSlice);

    // Queues text; its first slice goes to the sink on the next turn of the event loop.
    void append(const QString &text);
    // Drops the queued text.
    void clear();
    // Hands all queued text to the sink now, in slices.
    void flush();
    // True when no text waits.
    bool idle() const { return pending() == 0; }
    // Characters waiting.
    qsizetype pending() const { return m_pending.size() - m_taken; }
    // Drops the oldest queued text so that at most `characters` wait, from a line start where the
    // queue holds one (what a box that keeps only its newest lines would drop anyway).
    void keepNewest(qsizetype characters);

private:
    void feedOne();
    void schedule();

    std::function<void(const QString &)> m_sink;
    int m_slice;
    QString m_pending;
    qsizetype m_taken = 0; // characters of m_pending already handed over
    bool m_scheduled = false;
};

} // namespace tools
