#pragma once

#include "monitor/tools/EchoLayer.h"

#include <QList>
#include <QStringList>

namespace tools {

// The trace report's lines: "Address Traced: " + host, an empty line, "Total Hops: " + rows,
// an empty line, then per row "Hop: " + label, TAB "  IP: " + address, TAB "  Host: " + name.
QStringList traceReportLines(const QString &host, const QList<HopRow> &rows);

} // namespace tools
