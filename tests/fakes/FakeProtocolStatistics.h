#pragma once

#include "platform/ProtocolStatistics.h"

namespace fakes {

// Protocol counters the test sets; every read answers with them, or fails while `failing`.
class FakeProtocolStatistics final : public platform::ProtocolStatistics {
public:
    platform::Result<platform::TcpStatistics> tcp() override { return answer(tcpStats); }
    platform::Result<platform::IpStatistics> ip() override { return answer(ipStats); }
    platform::Result<platform::UdpStatistics> udp() override { return answer(udpStats); }
    platform::Result<platform::IcmpStatistics> icmp() override { return answer(icmpStats); }

    platform::TcpStatistics tcpStats;
    platform::IpStatistics ipStats;
    platform::UdpStatistics udpStats;
    platform::IcmpStatistics icmpStats;
    bool failing = false;
    int reads = 0;

private:
    template <typename T>
    platform::Result<T> answer(const T &value)
    {
        ++reads;
        if (failing)
            return platform::Error{2, QStringLiteral("No such file or directory")};
        return value;
    }
};

} // namespace fakes
