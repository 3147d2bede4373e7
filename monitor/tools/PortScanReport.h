#pragma once

#include <QString>
#include <QStringList>

namespace tools {

// The port scan report's lines: "Address Scanned: " + host, an empty line, the start line, the
// finish or stop line, an empty line, "Ports Scanned: " + lower + " To " + upper, an empty line,
// "Total Ports Found Open: " + count, an empty line, "Current Ports Found Open:", then every
// open-port entry (one empty line when there is none).
QStringList portScanReportLines(const QString &host, const QString &started, const QString &ended,
                                const QString &lower, const QString &upper, const QStringList &openPorts);

} // namespace tools
