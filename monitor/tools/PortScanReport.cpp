#include "monitor/tools/PortScanReport.h"

namespace tools {

QString notProbedText(int notProbed)
{
    if (notProbed <= 0)
        return {};
    return (notProbed == 1 ? QStringLiteral("1 port") : QStringLiteral("%1 ports").arg(notProbed))
           + QStringLiteral(" could not be probed: this machine ran short of local ports or file handles.");
}

QStringList portScanReportLines(const QString &host, const QString &started, const QString &ended,
                                const QString &lower, const QString &upper, const QStringList &openPorts,
                                int notProbed)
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
    if (notProbed > 0)
        lines.insert(6, notProbedText(notProbed));
    if (openPorts.isEmpty())
        lines << QString();
    lines << openPorts;
    return lines;
}

} // namespace tools
