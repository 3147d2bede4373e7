#include "monitor/ChartData.h"

#include <algorithm>

void ChartData::resize(int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    std::vector<double> values(static_cast<std::size_t>(rows) * columns, 0.0);
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(columns, m_columns); ++c)
            values[static_cast<std::size_t>(r) * columns + c] = m_values[static_cast<std::size_t>(r) * m_columns + c];
    m_values = std::move(values);
    m_rows = rows;
    m_columns = columns;
    m_columnLabels.resize(columns);
    m_rowLabels.resize(rows);
}

double ChartData::value(int row, int column) const
{
    if (!contains(row, column))
        return 0.0;
    return m_values[static_cast<std::size_t>(row - 1) * m_columns + (column - 1)];
}

void ChartData::setValue(int row, int column, double value)
{
    if (contains(row, column))
        m_values[static_cast<std::size_t>(row - 1) * m_columns + (column - 1)] = value;
}

QString ChartData::columnLabel(int column) const
{
    return column >= 1 && column <= m_columns ? m_columnLabels[column - 1] : QString();
}

void ChartData::setColumnLabel(int column, const QString &label)
{
    if (column >= 1 && column <= m_columns)
        m_columnLabels[column - 1] = label;
}

QString ChartData::rowLabel(int row) const
{
    return row >= 1 && row <= m_rows ? m_rowLabels[row - 1] : QString();
}

void ChartData::setRowLabel(int row, const QString &label)
{
    if (row >= 1 && row <= m_rows)
        m_rowLabels[row - 1] = label;
}
