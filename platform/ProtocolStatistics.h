#pragma once

#include "platform/Result.h"

#include <cstdint>

namespace platform {

// The host's IPv4 protocol counters, field for field in the order the statistics window shows them.
// Values are signed 64-bit: the kernel's counters are unsigned and never come near 2^63, and the one
// signed field it reports (the maximum number of TCP connections) is -1 when the limit is dynamic.

struct TcpStatistics {
    std::int64_t rtoAlgorithm = 0; // 1 other, 2 constant, 3 RFC 793, 4 Van Jacobson
    std::int64_t rtoMin = 0;       // ms
    std::int64_t rtoMax = 0;       // ms
    std::int64_t maxConn = 0;      // -1: dynamic
    std::int64_t activeOpens = 0;
    std::int64_t passiveOpens = 0;
    std::int64_t attemptFails = 0;
    std::int64_t estabResets = 0;
    std::int64_t currEstab = 0;
    std::int64_t inSegs = 0;
    std::int64_t outSegs = 0;
    std::int64_t retransSegs = 0;
    std::int64_t inErrs = 0;
    std::int64_t outRsts = 0;
    std::int64_t numConns = 0; // entries in the TCP connection table now
    bool operator==(const TcpStatistics &) const = default;
};

struct IpStatistics {
    std::int64_t forwarding = 0; // 1 forwarding, 2 not
    std::int64_t defaultTtl = 0;
    std::int64_t inReceives = 0;
    std::int64_t inHdrErrors = 0;
    std::int64_t inAddrErrors = 0;
    std::int64_t forwDatagrams = 0;
    std::int64_t inUnknownProtos = 0;
    std::int64_t inDiscards = 0;
    std::int64_t inDelivers = 0;
    std::int64_t outRequests = 0;
    std::int64_t routingDiscards = 0;
    std::int64_t outDiscards = 0;
    std::int64_t outNoRoutes = 0;
    std::int64_t reasmTimeout = 0;
    std::int64_t reasmReqds = 0;
    std::int64_t reasmOks = 0;
    std::int64_t reasmFails = 0;
    std::int64_t fragOks = 0;
    std::int64_t fragFails = 0;
    std::int64_t fragCreates = 0;
    std::int64_t numIf = 0;     // interfaces
    std::int64_t numAddr = 0;   // IPv4 addresses
    std::int64_t numRoutes = 0; // IPv4 routes
    bool operator==(const IpStatistics &) const = default;
};

struct UdpStatistics {
    std::int64_t inDatagrams = 0;
    std::int64_t noPorts = 0;
    std::int64_t inErrors = 0;
    std::int64_t outDatagrams = 0;
    std::int64_t numAddrs = 0; // UDP sockets open now
    bool operator==(const UdpStatistics &) const = default;
};

// The ICMP messages of one direction.
struct IcmpCounters {
    std::int64_t msgs = 0;
    std::int64_t errors = 0;
    std::int64_t destUnreachs = 0;
    std::int64_t timeExcds = 0;
    std::int64_t parmProbs = 0;
    std::int64_t srcQuenchs = 0;
    std::int64_t redirects = 0;
    std::int64_t echos = 0;
    std::int64_t echoReps = 0;
    std::int64_t timestamps = 0;
    std::int64_t timestampReps = 0;
    std::int64_t addrMasks = 0;
    std::int64_t addrMaskReps = 0;
    bool operator==(const IcmpCounters &) const = default;
};

struct IcmpStatistics {
    IcmpCounters in;
    IcmpCounters out;
    bool operator==(const IcmpStatistics &) const = default;
};

// Each call is a fresh read of one protocol's counters.
class ProtocolStatistics {
public:
    virtual ~ProtocolStatistics() = default;
    virtual Result<TcpStatistics> tcp() = 0;
    virtual Result<IpStatistics> ip() = 0;
    virtual Result<UdpStatistics> udp() = 0;
    virtual Result<IcmpStatistics> icmp() = 0;
};

} // namespace platform
