#pragma once

#include "history/TrafficHistory.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace history {

// One of the four views: its rows (oldest first) and their sums.
struct HistoryTable {
    QString title;       // "Hours", "Days", "Months", "Years"
    QString periodName;  // what a row is: "5 minutes", "hour", "day", "month"
    std::vector<HistoryRow> rows;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    // Per row, received plus sent; 0 without rows.
    double averageBytes() const { return rows.empty() ? 0.0 : double(rx + tx) / double(rows.size()); }
};

// Everything the window and `statorra --json` show for one interface (or all, `interfaceName`
// empty), as of `now`.
struct HistoryReport {
    QStringList interfaces;
    QString interfaceName;
    std::array<HistoryTable, 4> tables; // hours (5-minute rows), days (hourly), months (daily), years (monthly)
    HistoryTable topDays;               // ten days at most, most first
    HistoryRow today;
    HistoryRow thisMonth;
    std::uint64_t monthEstimate = 0;    // received plus sent by the end of the month at this month's pace
    std::optional<std::int64_t> lastWrite;
};

// How far back each view reaches, in seconds (the years view shows every month kept).
inline constexpr std::int64_t kHoursView = 24 * 3600;
inline constexpr std::int64_t kDaysView = 7 * 86400;
inline constexpr std::int64_t kMonthsView = 92 * 86400;

platform::Result<HistoryReport> buildReport(TrafficHistory &history, const QString &interfaceName, std::int64_t now);

// Received plus sent at the end of the local month of `now`, if traffic goes on at the pace of
// `soFar` bytes since the month began.
std::uint64_t estimateMonth(std::uint64_t soFar, std::int64_t now);

// The table as CSV (RFC 4180): a heading line, then period, received and sent bytes per row.
QByteArray tableCsv(const HistoryTable &table);

// The report for scripts.
QJsonObject reportJson(const HistoryReport &report);

} // namespace history
