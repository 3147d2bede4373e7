#pragma once

#include "history/HistoryReport.h"
#include "platform/Result.h"

#include <QWidget>

class BarChart;
class QLabel;
class QPushButton;
class QTableWidget;

// One view of the window: a bar chart with the table of the same rows beside it, the totals and
// averages under them, and CSV export of the table.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    // Rows come oldest first; the table shows them newest first unless `keepOrder`.
    explicit HistoryPage(const QString &name, bool keepOrder = false, QWidget *parent = nullptr);

    void display(const history::HistoryTable &table);
    // Writes the shown table as CSV to `path`.
    platform::Status exportTo(const QString &path) const;

    BarChart *chart;
    QTableWidget *table;
    QLabel *lblTotals;
    QPushButton *cmdExport;

private:
    void askAndExport();
    // Each column as wide as its widest cell or its title.
    void fitColumns();
    history::HistoryTable m_shown;
    bool m_keepOrder;
};
