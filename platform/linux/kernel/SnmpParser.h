#pragma once

// Pure functions over the text of /proc/net/snmp and /proc/net/sockstat: no I/O, no state.

#include "platform/ProtocolStatistics.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

namespace platform {

// Counters of /proc/net/snmp by section and name joined ("TcpActiveOpens", "IcmpOutEchos").
// The file comes in line pairs: "Tcp: Name Name ...", then "Tcp: value value ...". Values are paired
// with names by position, never by a fixed column: kernels insert new names mid-line (Icmp
// InCsumErrors, OutRateLimitGlobal). Surplus values are dropped, a name without a value is absent.
using SnmpCounters = QHash<QByteArray, std::int64_t>;

// A value that is not a decimal integer, or a line without a section, gives an Error.
Result<SnmpCounters> parseSnmp(QByteArrayView text);

// The counts of /proc/net/sockstat and /proc/net/sockstat6 the tables need.
struct SockstatCounts {
    std::int64_t tcpInUse = 0;    // IPv4 TCP sockets in the hash tables: listening and connected
    std::int64_t tcpTimeWait = 0; // TCP connections in TIME-WAIT, of both families
    std::int64_t udpInUse = 0;    // IPv4 UDP sockets bound
    std::int64_t tcp6InUse = 0;   // IPv6 TCP sockets in the hash tables (sockstat6)
};

// Lines "TCP: inuse 1 orphan 0 tw 2 ...", "UDP: inuse 0 ..." and sockstat6's "TCP6: inuse 3", in
// one text or the two files' texts joined; what the text lacks stays 0.
SockstatCounts parseSockstat(QByteArrayView text);

// The window's tables from the counters. A name the file lacks gives 0.
TcpStatistics tcpFromSnmp(const SnmpCounters &counters, const SockstatCounts &sockets);
IpStatistics ipFromSnmp(const SnmpCounters &counters);
UdpStatistics udpFromSnmp(const SnmpCounters &counters, const SockstatCounts &sockets);
IcmpStatistics icmpFromSnmp(const SnmpCounters &counters);

} // namespace platform
