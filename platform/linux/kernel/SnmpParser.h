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

// The counts of /proc/net/sockstat the tables need (IPv4 sockets only, like /proc/net/snmp).
struct SockstatCounts {
    std::int64_t tcpInUse = 0;    // TCP sockets in the hash tables: listening and connected
    std::int64_t tcpTimeWait = 0; // TCP connections in TIME-WAIT
    std::int64_t udpInUse = 0;    // UDP sockets bound
};

// Lines "TCP: inuse 1 orphan 0 tw 2 ..." and "UDP: inuse 0 ..."; what the text lacks stays 0.
SockstatCounts parseSockstat(QByteArrayView text);

// The window's tables from the counters. A name the file lacks gives 0.
TcpStatistics tcpFromSnmp(const SnmpCounters &counters, const SockstatCounts &sockets);
IpStatistics ipFromSnmp(const SnmpCounters &counters);
UdpStatistics udpFromSnmp(const SnmpCounters &counters, const SockstatCounts &sockets);
IcmpStatistics icmpFromSnmp(const SnmpCounters &counters);

} // namespace platform
