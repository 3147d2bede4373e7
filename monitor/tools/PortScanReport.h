#pragma once

#include <QString>
#include <QStringList>

namespace tools {

// The port scan report's lines: "Address Scanned: " + host, an empty line, the start line, the
// finish or stop line, an empty line, "Ports Scanned: " + lower + " To " + upper, an empty line,
// "Total Ports Found Open: " + count, an empty line, "Current Ports Found Open:", then every
// open-port entry (one empty line when there is none). When ports could not be probed (this
// machine ran short of local ports or handles) a line after the range says how many.
QStringList portScanReportLines(const QString &host, const QString &started, const QString &ended,
                                const QString &lower, const QString &upper, const QStringList &openPorts,
                                int notProbed = 0);

// What the end line adds when ports could not be probed; empty when every port was.
QString notProbedText(int notProbed);

} // namespace tools
