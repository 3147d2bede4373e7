#include "history/window/HistoryPage.h"

#include "core/MessageBox.h"
#include "history/window/BarChart.h"
#include "history/window/Units.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

HistoryPage::HistoryPage(const QString &name, bool keepOrder, QWidget *parent)
    : QWidget(parent), chart(new BarChart), table(new QTableWidget(0, 4)), lblTotals(new QLabel),
      cmdExport(new QPushButton(tr("Export CSV..."))), m_keepOrder(keepOrder)
{
    setObjectName(name);
    chart->setObjectName(QStringLiteral("chart"));
    table->setObjectName(QStringLiteral("table"));
    lblTotals->setObjectName(QStringLiteral("lblTotals"));
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    chart->setAccessibleDescription(QStringLiteral("chart"));
    table->setAccessibleDescription(QStringLiteral("table"));
    table->setAccessibleName(tr("Traffic per period"));
    cmdExport->setAccessibleDescription(QStringLiteral("cmdExport"));

    table->setHorizontalHeaderLabels({tr("Period"), tr("Received"), tr("Sent"), tr("Total")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // Widths are set from the widest cells at each display (see fitColumns): sizing to contents
    // would lay out every cell's text, the larger part of opening the window.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lblTotals->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(chart);
    split->addWidget(table);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblTotals, 1);
    bottom->addWidget(cmdExport);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    connect(cmdExport, &QPushButton::clicked, this, &HistoryPage::askAndExport);
}

void HistoryPage::display(const history::HistoryTable &shown)
{
    m_shown = shown;
    chart->setRows(shown.rows);
    table->setRowCount(int(shown.rows.size()));
    // Newest first in the table, where people look for it.
    const int count = int(shown.rows.size());
    for (int line = 0; line < count; ++line) {
        const auto it = shown.rows.begin() + (m_keepOrder ? line : count - 1 - line);
        const QString cells[] = {it->period, units::kilobytes(double(it->rx)), units::kilobytes(double(it->tx)),
                                 units::kilobytes(double(it->rx + it->tx))};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(line, c, item);
        }
    }
    fitColumns();
    lblTotals->setText(tr("Received %1, sent %2, total %3; average per %4: %5")
                           .arg(units::kilobytes(double(shown.rx)), units::kilobytes(double(shown.tx)),
                                units::kilobytes(double(shown.rx + shown.tx)), shown.periodName,
                                units::kilobytes(shown.averageBytes())));
    cmdExport->setEnabled(!shown.rows.empty());
}

void HistoryPage::fitColumns()
{
    // A column's texts share one format, whose digits are all equally wide: the one with the most
    // characters is the widest, and only it is measured.
    QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c) {
        int longest = -1;
        for (int row = 0; row < table->rowCount(); ++row)
            if (longest < 0 || table->item(row, c)->text().size() > table->item(longest, c)->text().size())
                longest = row;
        int width = header->sectionSizeHint(c);
        if (longest >= 0)
            width = std::max(width, table->sizeHintForIndex(table->model()->index(longest, c)).width());
        header->resizeSection(c, width);
    }
}

platform::Status HistoryPage::exportTo(const QString &path) const
{
    // Written aside and moved into place: a failed export never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(history::tableCsv(m_shown)) < 0 || !file.commit())
        return platform::Error{int(file.error()), tr("Cannot write %1: %2").arg(path, file.errorString())};
    return platform::ok();
}

void HistoryPage::askAndExport()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export %1 as CSV").arg(m_shown.title),
                                                      m_shown.title.toLower() + QStringLiteral(".csv"),
                                                      tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    if (const platform::Status written = exportTo(path); !written)
        core::showMessage(this, written.error().message, QMessageBox::Warning);
}
