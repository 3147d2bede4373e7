#include "monitor/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// The smallest round number (1, 2, 2.5, 5 times a power of ten) at or above raw, as a multiple
// of minimumStep.
double roundStep(double raw, double minimumStep)
{
    if (!(raw > minimumStep))
        return minimumStep;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double eps = 1e-9;
    double step;
    if (fraction <= 1.0 + eps)
        step = power;
    else if (fraction <= 2.0 + eps)
        step = 2.0 * power;
    else if (fraction <= 2.5 + eps && std::fmod(2.5 * power, minimumStep) == 0.0)
        step = 2.5 * power;
    else if (fraction <= 5.0 + eps)
        step = 5.0 * power;
    else
        step = 10.0 * power;
    return std::max(step, minimumStep);
}

// The two depth faces of a bar: the side on the right, the top at the bar's upper edge.
void addBarFaces(std::vector<ChartFace> &faces, const QRectF &front, QPointF d, int column)
{
    if (!d.isNull()) {
        faces.push_back({ChartFace::Side, column,
                         QPolygonF({front.topRight(), front.topRight() + d, front.bottomRight() + d,
                                    front.bottomRight()})});
        faces.push_back({ChartFace::Top, column,
                         QPolygonF({front.topLeft(), front.topRight(), front.topRight() + d,
                                    front.topLeft() + d})});
    }
    faces.push_back({ChartFace::Front, column, QPolygonF(front)});
}

} // namespace

ChartAxis niceAxis(double low, double high, int steps, double minimumStep)
{
    steps = std::max(steps, 1);
    if (!(minimumStep > 0.0))
        minimumStep = 1.0;
    low = finiteOrZero(low);
    high = finiteOrZero(high);
    if (high < low)
        std::swap(low, high);
    if (high == low)
        high = low + minimumStep * steps;
    ChartAxis axis;
    axis.step = roundStep((high - low) / steps, minimumStep);
    axis.minimum = std::floor(low / axis.step) * axis.step;
    axis.maximum = std::ceil(high / axis.step) * axis.step;
    if (axis.maximum <= axis.minimum)
        axis.maximum = axis.minimum + axis.step;
    return axis;
}

ChartAxis axisFor(const ChartData &data)
{
    double low = 0.0, high = 0.0;
    for (int r = 1; r <= data.rowCount(); ++r) {
        for (int c = 1; c <= data.columnCount(); ++c) {
            const double v = finiteOrZero(data.value(r, c));
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    return niceAxis(low, high);
}

QRectF ChartLayout::bar(int row, int column) const
{
    const std::size_t i = static_cast<std::size_t>(row - 1) * columns + (column - 1);
    if (row < 1 || column < 1 || column > columns || i >= bars.size())
        return {};
    return bars[i];
}

double ChartLayout::yFor(double value) const
{
    const double span = axis.maximum - axis.minimum;
    return plot.bottom() - (finiteOrZero(value) - axis.minimum) / span * plot.height();
}

ChartLayout layoutChart(const ChartData &data, ChartType type, const QRectF &frame)
{
    ChartLayout layout;
    layout.axis = axisFor(data);
    layout.columns = data.columnCount();
    const int rows = data.rowCount();
    const int columns = data.columnCount();

    QRectF plot = frame.normalized();
    if (isThreeD(type)) {
        // Deep enough to read as depth, shallow enough to leave the bars their width.
        const double d = std::clamp(std::min(plot.width(), plot.height()) * 0.07, 4.0, 12.0);
        layout.depth = QPointF(d, -d);
        plot.adjust(0, d, -d, 0);
    }
    layout.plot = plot;
    layout.baselineY = layout.yFor(0.0);
    const int tickCount = static_cast<int>(std::lround((layout.axis.maximum - layout.axis.minimum) / layout.axis.step));
    for (int i = 0; i <= tickCount; ++i) {
        const double v = layout.axis.minimum + i * layout.axis.step;
        layout.ticks.push_back({v, layout.yFor(v)});
    }

    if (!isArea(type)) {
        const double slot = plot.width() / rows;
        const double group = slot * 0.75;
        const double perColumn = group / columns;
        // Room between neighbours for the side face, so it is not hidden by the next bar.
        const double gap = std::max(perColumn * 0.2, layout.depth.x() + 2.0);
        const double width = std::max(perColumn - gap, 1.0);
        for (int r = 1; r <= rows; ++r) {
            const double slotLeft = plot.left() + (r - 1) * slot;
            layout.rowX.push_back(slotLeft + slot / 2);
            for (int c = 1; c <= columns; ++c) {
                const double left = slotLeft + (slot - group) / 2 + (c - 1) * perColumn + (perColumn - width) / 2;
                const double top = layout.yFor(data.value(r, c));
                QRectF front = QRectF(QPointF(left, top), QPointF(left + width, layout.baselineY)).normalized();
                layout.bars.push_back(front);
                addBarFaces(layout.faces, front, layout.depth, c);
            }
        }
        return layout;
    }

    for (int r = 1; r <= rows; ++r)
        layout.rowX.push_back(rows == 1 ? plot.center().x() : plot.left() + (r - 1) * plot.width() / (rows - 1));
    for (int c = 1; c <= columns; ++c) {
        QPolygonF line;
        if (rows == 1) {
            const double y = layout.yFor(data.value(1, c));
            line << QPointF(plot.left(), y) << QPointF(plot.right(), y);
        } else {
            for (int r = 1; r <= rows; ++r)
                line << QPointF(layout.rowX[r - 1], layout.yFor(data.value(r, c)));
        }
        QPolygonF front;
        front << QPointF(line.first().x(), layout.baselineY) << line << QPointF(line.last().x(), layout.baselineY);
        layout.areas.push_back(front);
        if (!layout.depth.isNull()) {
            const QPointF d = layout.depth;
            for (int i = 0; i + 1 < line.size(); ++i)
                layout.faces.push_back({ChartFace::Top, c,
                                        QPolygonF({line[i], line[i + 1], line[i + 1] + d, line[i] + d})});
            const QPointF end(line.last().x(), layout.baselineY);
            layout.faces.push_back({ChartFace::Side, c, QPolygonF({line.last(), line.last() + d, end + d, end})});
        }
        layout.faces.push_back({ChartFace::Front, c, front});
    }
    return layout;
}
