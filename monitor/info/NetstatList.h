#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace info {

// The texts of one connection-table row, in column order.
struct NetstatRow {
    QString localIp;
    QString localComputer;
    QString localPort;
    QString remoteIp;
    QString remoteComputer;
    QString remotePort;
    QString status;
};

// The name of a TCP state number (1 "CLOSED" ... 12 "DELETE_TCB"); empty for any other number.
QString TcpStateName(int state);


// The save list of a table: the status line, "", "Total Connections: N", "", then eight lines per
// row (its position with at least two digits and its status, six TAB-indented captions with the
// row's cells, an empty line): 4 + 8 x N lines.
QStringList netstatSaveLines(const QString &statusLine, const std::vector<NetstatRow> &rows);

} // namespace info
