#include "monitor/CChart.h"

#include "core/NumberPicture.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Pixels.
constexpr double kPad = 6.0;
constexpr double kSwatch = 9.0;

const QColor kPalette[] = {QColor(0x2f, 0x5f, 0xb3), QColor(0xb8, 0x3b, 0x2e), QColor(0x9a, 0xa0, 0xa8),
                           QColor(0x3c, 0x8d, 0x4f), QColor(0xc7, 0x8a, 0x1e)};

QFont captionFont(const QFont &base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont smallFont(const QFont &base)
{
    QFont f = base;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.85);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(8, f.pixelSize() * 85 / 100));
    return f;
}

} // namespace

CChart::CChart(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CChart::setRowCount(int rows)
{
    m_data.resize(rows, m_data.columnCount());
    update();
}

void CChart::setColumnCount(int columns)
{
    m_data.resize(m_data.rowCount(), columns);
    update();
}

void CChart::setValue(int row, int column, double value)
{
    m_data.setValue(row, column, value);
    update();
}

void CChart::setColumnLabel(int column, const QString &label)
{
    m_data.setColumnLabel(column, label);
    update();
}

void CChart::setRowLabel(int row, const QString &label)
{
    m_data.setRowLabel(row, label);
    update();
}

void CChart::setChartType(ChartType type)
{
    m_type = type;
    update();
}

void CChart::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void CChart::setColumnColor(int column, const QColor &color)
{
    if (column < 1)
        return;
    if (m_colors.size() < column)
        m_colors.resize(column);
    m_colors[column - 1] = color;
    update();
}

QColor CChart::columnColor(int column) const
{
    if (column >= 1 && column <= m_colors.size() && m_colors[column - 1].isValid())
        return m_colors[column - 1];
    return kPalette[(std::max(column, 1) - 1) % std::size(kPalette)];
}

QString CChart::tickText(double value) const
{
    return core::formatNumber(value, QStringLiteral("###,###,###,###,##0"));
}

QStringList CChart::legendEntries() const
{
    QStringList entries;
    for (int c = 1; c <= m_data.columnCount(); ++c)
        entries << m_data.columnLabel(c);
    return entries;
}

QRectF CChart::plotFrame() const
{
    const QFontMetricsF small(smallFont(font()));
    const QFontMetricsF bold(captionFont(font()));
    const ChartAxis axis = axisFor(m_data);

    double labelWidth = 0;
    for (double v = axis.minimum; v <= axis.maximum + axis.step / 2; v += axis.step)
        labelWidth = std::max(labelWidth, small.horizontalAdvance(tickText(v)));

    double top = kPad + 4;
    if (!m_caption.isEmpty())
        top += bold.height() + kPad;
    double bottom = kPad;
    if (m_data.rowCount() > 1)
        bottom += small.height() + 2;
    int legendLines = 0;
    for (const QString &entry : legendEntries())
        legendLines += entry.isEmpty() ? 0 : 1;
    if (legendLines > 0)
        bottom += legendLines * (small.height() + 1) + kPad;

    const double left = kPad + labelWidth + 6;
    const double right = kPad + 6;
    return QRectF(QPointF(left, top), QPointF(width() - right, height() - bottom - 4));
}

ChartLayout CChart::currentLayout() const
{
    return layoutChart(m_data, m_type, plotFrame());
}

void CChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // Panel.
    QLinearGradient background(panel.topLeft(), panel.bottomLeft());
    background.setColorAt(0, QColor(0xfb, 0xfc, 0xfe));
    background.setColorAt(1, QColor(0xe8, 0xed, 0xf4));
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(0xb4, 0xbe, 0xcc));
    p.setBrush(background);
    p.drawRoundedRect(panel, 4, 4);

    const QFont small = smallFont(font());
    const QFontMetricsF smallMetrics(small);
    if (!m_caption.isEmpty()) {
        p.setFont(captionFont(font()));
        p.setPen(QColor(0x26, 0x2e, 0x3a));
        const QFontMetricsF bold(p.font());
        p.drawText(QRectF(kPad, kPad, width() - 2 * kPad, bold.height() + 2), Qt::AlignCenter,
                   bold.elidedText(m_caption, Qt::ElideRight, width() - 2 * kPad));
    }

    const ChartLayout layout = currentLayout();
    const QRectF plot = layout.plot;
    if (plot.width() < 4 || plot.height() < 4)
        return;
    const QPointF d = layout.depth;

    // Walls: the back wall and, in 3D, the floor and the left wall that give the depth.
    const QColor wall(0xff, 0xff, 0xff);
    const QColor gridColor(0xd5, 0xdb, 0xe4);
    const QColor axisColor(0x6b, 0x75, 0x83);
    p.setPen(QPen(axisColor, 1));
    if (!d.isNull()) {
        p.setBrush(QColor(0xf2, 0xf4, 0xf8));
        p.drawPolygon(QPolygonF({plot.topLeft(), plot.topLeft() + d, plot.bottomLeft() + d, plot.bottomLeft()}));
        p.setBrush(QColor(0xdc, 0xe1, 0xe9));
        p.drawPolygon(QPolygonF({plot.bottomLeft(), plot.bottomLeft() + d, plot.bottomRight() + d, plot.bottomRight()}));
    }
    p.setBrush(wall);
    p.drawRect(plot.translated(d));

    // Grid lines and tick labels.
    p.setFont(small);
    for (const ChartTick &tick : layout.ticks) {
        p.setPen(QPen(gridColor, 1));
        const QPointF front(plot.left(), tick.y);
        if (!d.isNull())
            p.drawLine(front, front + d);
        p.drawLine(front + d, QPointF(plot.right(), tick.y) + d);
        p.setPen(axisColor);
        p.drawLine(front, front - QPointF(3, 0));
        p.drawText(QRectF(0, tick.y - smallMetrics.height() / 2, plot.left() - 5, smallMetrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, tickText(tick.value));
    }

    // Bars or areas.
    for (const ChartFace &face : layout.faces) {
        const QColor base = columnColor(face.column);
        QColor fill = base;
        if (face.kind == ChartFace::Top) {
            // A band that climbs to the right faces away from the light: shade it like a side.
            const bool climbs = face.polygon.size() == 4 && face.polygon[1].y() < face.polygon[0].y() - 0.5;
            fill = climbs && isArea(m_type) ? base.darker(115) : base.lighter(135);
        }
        else if (face.kind == ChartFace::Side)
            fill = base.darker(135);
        if (face.kind == ChartFace::Front) {
            const QRectF bounds = face.polygon.boundingRect();
            QLinearGradient shade(bounds.topLeft(), bounds.topRight());
            shade.setColorAt(0, base.lighter(115));
            shade.setColorAt(1, base);
            p.setBrush(isArea(m_type) ? QBrush(base.lighter(110)) : QBrush(shade));
        } else {
            p.setBrush(fill);
        }
        p.setPen(QPen(base.darker(150), 1));
        p.drawPolygon(face.polygon);
    }

    // Axes: the value axis and the zero line on the front plane.
    p.setPen(QPen(axisColor, 1));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    p.drawLine(QPointF(plot.left(), layout.baselineY), QPointF(plot.right(), layout.baselineY));

    // Row labels, thinned so that none overlaps its neighbour.
    double y = plot.bottom() + 3;
    if (m_data.rowCount() > 1) {
        double lastRight = -1e9;
        p.setPen(QColor(0x3a, 0x42, 0x4e));
        for (int r = m_data.rowCount(); r >= 1; --r) { // newest (rightmost) first, so it always shows
            const QString text = m_data.rowLabel(r);
            if (text.isEmpty())
                continue;
            const double w = smallMetrics.horizontalAdvance(text);
            const double x = std::clamp(layout.rowX[r - 1] - w / 2, 0.0, width() - w - 1);
            if (lastRight > -1e8 && x + w + 4 > lastRight)
                continue;
            p.drawText(QPointF(x, y + smallMetrics.ascent()), text);
            lastRight = x;
        }
        y += smallMetrics.height() + 2;
    }

    // Legend: one line per labelled column.
    y += kPad - 2;
    const QStringList entries = legendEntries();
    for (int c = 1; c <= entries.size(); ++c) {
        if (entries[c - 1].isEmpty())
            continue;
        const QRectF swatch(plot.left(), y + (smallMetrics.height() - kSwatch) / 2, kSwatch, kSwatch);
        p.setPen(columnColor(c).darker(150));
        p.setBrush(columnColor(c));
        p.drawRect(swatch);
        p.setPen(QColor(0x26, 0x2e, 0x3a));
        p.drawText(QPointF(swatch.right() + 5, y + smallMetrics.ascent()),
                   smallMetrics.elidedText(entries[c - 1], Qt::ElideRight, width() - swatch.right() - 12));
        y += smallMetrics.height() + 1;
    }
}
