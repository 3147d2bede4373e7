#include "monitor/info/NetstatList.h"

#include <array>

namespace info {

QString TcpStateName(int state)
{
    static const std::array<const char *, 12> names{"CLOSED",    "LISTEN",    "SYN_SENT",   "SYN_RCVD",
                                                    "ESTAB",     "FIN_WAIT1", "FIN_WAIT2",  "CLOSE_WAIT",
                                                    "CLOSING",   "LAST_ACK",  "TIME_WAIT",  "DELETE_TCB"};
    if (state < 1 || state > int(names.size()))
        return {};
    return QString::fromLatin1(names[std::size_t(state - 1)]);
}

QStringList netstatSaveLines(const QString &statusLine, const std::vector<NetstatRow> &rows)
{
    QStringList lines;
    lines.reserve(4 + 8 * qsizetype(rows.size()));
    lines << statusLine << QString() << QStringLiteral("Total Connections: %1").arg(rows.size()) << QString();
    const QString tab = QStringLiteral("\t");
    int position = 0;
    for (const NetstatRow &row : rows) {
        ++position;
        lines << QStringLiteral("Connection: %1\tStatus: ").arg(position, 2, 10, QLatin1Char('0')) + row.status
              << tab + QStringLiteral("  Local IP: ") + row.localIp
              << tab + QStringLiteral("  Local Computer: ") + row.localComputer
              << tab + QStringLiteral("  Local Port: ") + row.localPort
              << tab + QStringLiteral("  Remote IP: ") + row.remoteIp
              << tab + QStringLiteral("  Remote Computer: ") + row.remoteComputer
              << tab + QStringLiteral("  Remote Port: ") + row.remotePort << QString();
    }
    return lines;
}

} // namespace info
