#pragma once

#include "platform/ProtocolStatistics.h"
#include "platform/linux/kernel/TableCounter.h"

#include <QString>

namespace platform {

// Protocol counters of the calling thread's network namespace: /proc/thread-self/net/snmp for the
// counters, /proc/thread-self/net/sockstat and sockstat6 for the numbers of TCP connections (both
// families, like the TCP counters) and UDP sockets, and rtnetlink for the numbers of interfaces,
// IPv4 addresses and IPv4 routes of the main table. Each call reads the files afresh; the three
// table sizes are counted off the caller's thread (TableCounter), so they are those of the last
// count: of the previous call on small tables, up to a minute old on half a million routes. The
// namespace is that of the thread making the first ip() call. Not thread-safe.
class ProcProtocolStatistics final : public ProtocolStatistics {
public:
    // The folder holding snmp and sockstat; tests point it elsewhere.
    explicit ProcProtocolStatistics(QString folder = QStringLiteral("/proc/thread-self/net"));

    Result<TcpStatistics> tcp() override;
    Result<IpStatistics> ip() override;
    Result<UdpStatistics> udp() override;
    Result<IcmpStatistics> icmp() override;

private:
    QString m_folder;
    TableCounter m_tables;
};

// The whole of a small file (those under /proc report no size), or why not.
Result<QByteArray> readWholeFile(const QString &path);

} // namespace platform
