#pragma once

#include "platform/IpAddress.h"
#include "platform/Result.h"

#include <cstdint>
#include <vector>

namespace platform {

// TCP states as the connection table numbers them. 0 is a state the table has no number for.
enum TcpStateCode : int {
    TcpUnknown = 0,
    TcpClosed = 1,
    TcpListen = 2,
    TcpSynSent = 3,
    TcpSynReceived = 4,
    TcpEstablished = 5,
    TcpFinWait1 = 6,
    TcpFinWait2 = 7,
    TcpCloseWait = 8,
    TcpClosing = 9,
    TcpLastAck = 10,
    TcpTimeWait = 11,
    TcpDeleteTcb = 12,
};

// The failure number of a system that offers no TCP table at all.
constexpr int TcpTableNotSupported = 50;

// One TCP endpoint: a listener, a connection, or one on its way in or out.
struct TcpRow {
    int state = TcpUnknown;           // TcpStateCode
    IpAddress localAddress;
    std::uint16_t localPort = 0;
    IpAddress remoteAddress;          // 0.0.0.0 or :: for a listener
    std::uint16_t remotePort = 0;
    // An IPv6 socket on :: that takes IPv4 connections too (IPV6_V6ONLY off): its addresses
    // stand for both families.
    bool dualStack = false;

    friend bool operator==(const TcpRow &, const TcpRow &) = default;
};

// The system's table of TCP endpoints of both families, in the system's own order (unsorted). read() may be
// called from any thread, one call at a time; it reads the network namespace of its thread.
class TcpTable {
public:
    virtual ~TcpTable() = default;
    // A complete, fresh read. TcpTableNotSupported when the system has no such table; any other
    // error means nothing could be read this time.
    virtual Result<std::vector<TcpRow>> read() = 0;
};

} // namespace platform
