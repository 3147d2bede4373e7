#include "monitor/tools/TraceReport.h"

namespace tools {

QStringList traceReportLines(const QString &host, const QList<HopRow> &rows)
{
    QStringList lines;
    lines << QStringLiteral("Address Traced: ") + host << QString()
          << QStringLiteral("Total Hops: ") + QString::number(rows.size()) << QString();
    for (const HopRow &row : rows) {
        lines << QStringLiteral("Hop: ") + row.hop;
        lines << QStringLiteral("\t  IP: ") + row.ip;
        lines << QStringLiteral("\t  Host: ") + row.host;
    }
    return lines;
}

} // namespace tools
