#pragma once

#include "platform/ProtocolStatistics.h"
#include "platform/linux/netlink/RtnetlinkDumps.h"

#include <QString>

namespace platform {

// Protocol counters of the calling thread's network namespace: /proc/thread-self/net/snmp for the
// counters, /proc/thread-self/net/sockstat for the numbers of TCP connections and UDP sockets, and
// rtnetlink dumps for the numbers of interfaces, IPv4 addresses and IPv4 routes of the main table.
// Each call reads afresh. Not thread-safe.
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
    RtnetlinkDumps m_dumps;
};

// The whole of a small file (those under /proc report no size), or why not.
Result<QByteArray> readWholeFile(const QString &path);

} // namespace platform
