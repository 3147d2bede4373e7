#include "monitor/tools/PortScanReport.h"

namespace tools {

QStringList portScanReportLines(const QString &host, const QString &started, const QString &ended,
                                const QString &lower, const QString &upper, const QStringList &openPorts)
{
    QStringList lines{QStringLiteral("Address Scanned: ") + host,
                      QString(),
                      started,
                      ended,
                      QString(),
                      QStringLiteral("Ports Scanned: ") + lower + QStringLiteral(" To ") + upper,
                      QString(),
                      QStringLiteral("Total Ports Found Open: ") + QString::number(openPorts.size()),
                      QString(),
                      QStringLiteral("Current Ports Found Open:")};
    if (openPorts.isEmpty())
        lines << QString();
    lines << openPorts;
    return lines;
}

} // namespace tools
