#include "history/HistoryReport.h"

#include "history/TrafficSlices.h"

#include <QJsonArray>

#include <time.h>

#include <algorithm>

namespace history {

using platform::Result;

namespace {

// The calendar time of local midnight on the first of the month `monthsAhead` after t's.
std::int64_t monthStart(std::int64_t t, int monthsAhead)
{
    const time_t tt = time_t(t);
    tm parts{};
    ::localtime_r(&tt, &parts);
    parts.tm_mday = 1;
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    parts.tm_mon += monthsAhead;
    parts.tm_isdst = -1;
    return std::int64_t(::mktime(&parts));
}

HistoryTable makeTable(const char *title, const char *period, std::vector<HistoryRow> rows)
{
    HistoryTable t{QString::fromLatin1(title), QString::fromLatin1(period), std::move(rows), 0, 0};
    for (const HistoryRow &r : t.rows) {
        t.rx += r.rx;
        t.tx += r.tx;
    }
    return t;
}

HistoryRow findPeriod(const std::vector<HistoryRow> &rows, const QString &period)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const HistoryRow &r) { return r.period == period; });
    return it == rows.end() ? HistoryRow{period, 0, 0, 0} : *it;
}

QJsonArray rowsJson(const std::vector<HistoryRow> &rows)
{
    QJsonArray a;
    for (const HistoryRow &r : rows)
        a.append(QJsonObject{{"period", r.period}, {"rx", qint64(r.rx)}, {"tx", qint64(r.tx)}});
    return a;
}

QByteArray csvField(const QString &text)
{
    QByteArray f = text.toUtf8();
    if (f.contains(',') || f.contains('"') || f.contains('\n') || f.contains('\r'))
        f = '"' + f.replace("\"", "\"\"") + '"';
    return f;
}

} // namespace

std::uint64_t estimateMonth(std::uint64_t soFar, std::int64_t now)
{
    const std::int64_t begin = monthStart(now, 0);
    const std::int64_t end = monthStart(now, 1);
    const std::int64_t passed = std::max<std::int64_t>(now - begin, 1);
    if (now >= end)
        return soFar;
    return std::uint64_t(double(soFar) * double(end - begin) / double(passed) + 0.5);
}

Result<HistoryReport> buildReport(TrafficHistory &history, const QString &interfaceName, std::int64_t now)
{
    HistoryReport report;
    report.interfaceName = interfaceName;
    auto names = history.interfaces();
    if (!names)
        return names.error();
    report.interfaces = *names;

    struct View {
        Level level;
        const char *title;
        const char *period;
        std::int64_t reach; // 0: all rows
    };
    const View views[] = {{Level::FiveMinutes, "Hours", "5 minutes", kHoursView},
                          {Level::Hours, "Days", "hour", kDaysView},
                          {Level::Days, "Months", "day", kMonthsView},
                          {Level::Months, "Years", "month", 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto rows = history.rows(views[i].level, interfaceName, views[i].reach ? now - views[i].reach : 0);
        if (!rows)
            return rows.error();
        report.tables[i] = makeTable(views[i].title, views[i].period, std::move(rows).value());
    }
    auto top = history.topDays(interfaceName, 10);
    if (!top)
        return top.error();
    report.topDays = makeTable("Top days", "day", std::move(top).value());
    report.today = findPeriod(report.tables[2].rows, localDay(now));
    report.thisMonth = findPeriod(report.tables[3].rows, localMonth(now));
    report.monthEstimate = estimateMonth(report.thisMonth.rx + report.thisMonth.tx, now);
    auto last = history.lastWrite();
    if (!last)
        return last.error();
    report.lastWrite = *last;
    return report;
}

QByteArray tableCsv(const HistoryTable &table)
{
    QByteArray csv = "period,received bytes,sent bytes\r\n";
    for (const HistoryRow &r : table.rows)
        csv += csvField(r.period) + ',' + QByteArray::number(qulonglong(r.rx)) + ',' +
               QByteArray::number(qulonglong(r.tx)) + "\r\n";
    return csv;
}

QJsonObject reportJson(const HistoryReport &report)
{
    QJsonObject o;
    o.insert("interface", report.interfaceName.isEmpty() ? QJsonValue() : QJsonValue(report.interfaceName));
    o.insert("interfaces", QJsonArray::fromStringList(report.interfaces));
    for (const HistoryTable &t : report.tables)
        o.insert(t.title.toLower(),
                 QJsonObject{{"period", t.periodName},
                             {"rows", rowsJson(t.rows)},
                             {"rx", qint64(t.rx)},
                             {"tx", qint64(t.tx)},
                             {"average", qint64(t.averageBytes() + 0.5)}});
    o.insert("topdays", rowsJson(report.topDays.rows));
    o.insert("today", QJsonObject{{"period", report.today.period}, {"rx", qint64(report.today.rx)},
                                  {"tx", qint64(report.today.tx)}});
    o.insert("month", QJsonObject{{"period", report.thisMonth.period},
                                  {"rx", qint64(report.thisMonth.rx)},
                                  {"tx", qint64(report.thisMonth.tx)},
                                  {"estimate", qint64(report.monthEstimate)}});
    o.insert("lastwrite", report.lastWrite ? QJsonValue(qint64(*report.lastWrite)) : QJsonValue());
    return o;
}

} // namespace history
