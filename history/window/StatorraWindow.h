#pragma once

#include "history/HistoryReport.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class HistoryPage;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QTabWidget;

// The traffic history window: pick an interface (or all) and see its hours, days, months and
// years, the top days, and today's and this month's totals. It reads the recorder's database and
// reads it again whenever the recorder writes.
class StatorraWindow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;

    explicit StatorraWindow(QString databasePath, Clock now = {}, QWidget *parent = nullptr);

    // Reads the database afresh and shows it.
    void refresh();
    const history::HistoryReport &report() const { return m_report; }
    HistoryPage *page(int index) const { return m_pages[std::size_t(index)]; }

    QComboBox *cboInterface;
    QLabel *lblSummary;
    QLabel *lblNotRecording;
    QTabWidget *tabs;

    static QString notRecordingText(const QString &path);

private:
    void watch();
    void showProblem(const QString &text);

    QString m_path;
    Clock m_now;
    history::HistoryReport m_report;
    std::array<HistoryPage *, 5> m_pages{};
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;   // lets a burst of file changes end before reading
    QTimer m_fallback; // reads now and then where nothing can be watched
};
