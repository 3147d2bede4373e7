#include "core/ScaledSeries.h"

#include "core/GraphScale.h"

#include <algorithm>

namespace core {

ScaledSeries::ScaledSeries(int points)
    : m_points(points), m_series(points, 0.0), m_historyKBps(points, 0.0), m_fullScaleKBps(GraphScale::kMinimumKBps)
{
}

bool ScaledSeries::append(double kBps)
{
    m_historyKBps.push_back(kBps);
    while (m_historyKBps.size() > m_points)
        m_historyKBps.removeFirst();

    const double scale = GraphScale::fullScaleFor(*std::max_element(m_historyKBps.begin(), m_historyKBps.end()));
    if (scale == m_fullScaleKBps) {
        m_series.push_back(GraphScale::plotValue(kBps, scale));
        return false;
    }
    m_fullScaleKBps = scale;
    m_series.clear();
    for (double held : std::as_const(m_historyKBps))
        m_series.push_back(GraphScale::plotValue(held, scale));
    return true;
}

} // namespace core
