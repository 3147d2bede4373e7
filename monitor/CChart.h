#pragma once

#include "monitor/ChartData.h"
#include "monitor/ChartGeometry.h"

#include <QColor>
#include <QList>
#include <QWidget>

// A self-painted chart: rows by columns of values, drawn as bars or areas, flat or with depth,
// over a value axis with round ticks, with a caption on top and a legend of the column labels
// below. Rows and columns count from 1.
class CChart : public QWidget {
    Q_OBJECT
public:
    explicit CChart(QWidget *parent = nullptr);

    void setRowCount(int rows);
    void setColumnCount(int columns);
    int rowCount() const { return m_data.rowCount(); }
    int columnCount() const { return m_data.columnCount(); }

    void setValue(int row, int column, double value);
    double value(int row, int column) const { return m_data.value(row, column); }
    void setColumnLabel(int column, const QString &label);
    QString columnLabel(int column) const { return m_data.columnLabel(column); }
    void setRowLabel(int row, const QString &label);

    void setChartType(ChartType type);
    ChartType chartType() const { return m_type; }

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    // Fill colour of a column's bars or area; columns without one take the built-in palette.
    void setColumnColor(int column, const QColor &color);
    QColor columnColor(int column) const;

    // Where everything goes at the widget's present size and font.
    ChartLayout currentLayout() const;

    QSize sizeHint() const override { return {200, 220}; }
    QSize minimumSizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF plotFrame() const;
    QStringList legendEntries() const;
    QString tickText(double value) const;

    ChartData m_data;
    ChartType m_type = ChartType::Bar2D;
    QString m_caption;
    QList<QColor> m_colors;
};
