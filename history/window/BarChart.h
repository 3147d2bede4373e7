#pragma once

#include "history/TrafficHistory.h"

#include <QWidget>

#include <vector>

// Received and sent bytes per period as pairs of bars, oldest on the left, painted directly (no
// chart library: the window must come up fast on years of rows).
class BarChart : public QWidget {
    Q_OBJECT
public:
    explicit BarChart(QWidget *parent = nullptr);

    void setRows(std::vector<history::HistoryRow> rows);
    const std::vector<history::HistoryRow> &rows() const { return m_rows; }
    // The largest single bar, in bytes: the top of the scale.
    std::uint64_t scaleTop() const { return m_top; }

    QSize sizeHint() const override { return {420, 220}; }

    static const QColor kReceived;
    static const QColor kSent;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<history::HistoryRow> m_rows;
    std::uint64_t m_top = 0;
};
