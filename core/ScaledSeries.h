#pragma once

#include <QList>

namespace core {

// A traffic graph's series on the adaptive full scale of GraphScale: it keeps the speeds behind the
// newest points and replots them all when the full scale changes, so the line never jumps.
class ScaledSeries {
public:
    explicit ScaledSeries(int points);

    // Appends a speed in KB/s; returns true when the full scale changed with it.
    bool append(double kBps);

    // What the graph plots, 0-100, oldest first. The line graph trims it to the newest points.
    QList<double> &series() { return m_series; }
    const QList<double> &series() const { return m_series; }
    double fullScaleKBps() const { return m_fullScaleKBps; }

private:
    int m_points;
    QList<double> m_series;
    QList<double> m_historyKBps;
    double m_fullScaleKBps;
};

} // namespace core
