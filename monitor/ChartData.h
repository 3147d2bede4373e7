#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The numbers a chart shows: rows (categories along the x axis) by columns (series). Rows and
// columns count from 1, as the window that fills the chart speaks of them.
class ChartData {
public:
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // Values that still fit keep their place; new cells start at 0. Counts below 1 become 1.
    void resize(int rows, int columns);

    // Out-of-range cells read as 0 and ignore writes.
    double value(int row, int column) const;
    void setValue(int row, int column, double value);

    // Empty unless set; an empty label is not drawn.
    QString columnLabel(int column) const;
    void setColumnLabel(int column, const QString &label);
    QString rowLabel(int row) const;
    void setRowLabel(int row, const QString &label);

private:
    bool contains(int row, int column) const
    {
        return row >= 1 && row <= m_rows && column >= 1 && column <= m_columns;
    }

    int m_rows = 1;
    int m_columns = 1;
    std::vector<double> m_values = std::vector<double>(1, 0.0); // row-major
    QStringList m_columnLabels = QStringList(QString());
    QStringList m_rowLabels = QStringList(QString());
};
