#include "history/window/BarChart.h"

#include "history/window/Units.h"

#include <QPainter>

#include <algorithm>

const QColor BarChart::kReceived(0, 160, 0);
const QColor BarChart::kSent(200, 60, 40);

BarChart::BarChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(240, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BarChart::setRows(std::vector<history::HistoryRow> rows)
{
    m_rows = std::move(rows);
    m_top = 0;
    for (const history::HistoryRow &r : m_rows)
        m_top = std::max({m_top, r.rx, r.tx});
    update();
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = p.fontMetrics();
    const int left = 4, top = fm.height() + 4, bottom = height() - fm.height() - 6;
    const int right = width() - 4;
    const int plotHeight = std::max(bottom - top, 1);

    p.setPen(palette().text().color());
    p.drawText(QRect(left, 0, right - left, fm.height() + 2), Qt::AlignLeft | Qt::AlignVCenter,
               tr("Top: %1").arg(units::kilobytes(m_top)));
    p.drawLine(left, bottom, right, bottom);
    if (m_rows.empty() || m_top == 0) {
        p.drawText(QRect(left, top, right - left, plotHeight), Qt::AlignCenter, tr("No traffic recorded yet"));
        return;
    }

    // One slot per period, two bars in it; slots thinner than a pixel share columns.
    const double slot = double(right - left) / double(m_rows.size());
    const double bar = std::max(slot / 2.0 - (slot >= 6 ? 1.0 : 0.0), 0.5);
    auto height = [&](std::uint64_t bytes) { return double(bytes) / double(m_top) * plotHeight; };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const double x = left + slot * double(i);
        const double hr = height(m_rows[i].rx), ht = height(m_rows[i].tx);
        p.fillRect(QRectF(x, bottom - hr, bar, hr), kReceived);
        p.fillRect(QRectF(x + slot / 2.0, bottom - ht, bar, ht), kSent);
    }
    p.drawText(QRect(left, bottom + 2, right - left, fm.height() + 2), Qt::AlignLeft, m_rows.front().period);
    p.drawText(QRect(left, bottom + 2, right - left, fm.height() + 2), Qt::AlignRight, m_rows.back().period);
}
