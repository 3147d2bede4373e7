#include "platform/linux/kernel/SnmpParser.h"

#include "tests/support/Samples.h"


#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

QByteArray sample(const char *name)
{
    return testing_support::sample(QStringLiteral("snmp/") + QLatin1StringView(name));
}

SnmpCounters parsed(const QByteArray &text)
{
    auto counters = parseSnmp(text);
    EXPECT_TRUE(counters.ok()) << (counters.ok() ? std::string() : counters.error().message.toStdString());
    return counters.ok() ? *counters : SnmpCounters{};
}

// The 3.x layout, every field distinct: a value read from a neighbouring column would show.
TEST(SnmpParser, OldKernelLayoutFillsEveryTableFieldByName)
{
    const SnmpCounters c = parsed(sample("old-kernel.snmp"));
    const SockstatCounts sockets{7, 3, 9};

    const TcpStatistics tcp{1, 200, 120000, -1, 105, 106, 107, 108, 109, 3000000000, 4294967295, 112, 113, 114, 10};
    EXPECT_EQ(tcpFromSnmp(c, sockets), tcp);

    IpStatistics ip{1, 64, 5000000123, 204, 205, 206, 207, 208, 209, 2147483648, 0, 211, 212, 213, 214, 215, 216, 217, 218, 219};
    EXPECT_EQ(ipFromSnmp(c), ip);

    EXPECT_EQ(udpFromSnmp(c, sockets), (UdpStatistics{501, 502, 503, 504, 9}));

    const IcmpStatistics icmp = icmpFromSnmp(c);
    EXPECT_EQ(icmp.in, (IcmpCounters{301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313}));
    EXPECT_EQ(icmp.out, (IcmpCounters{401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413}));
}

// Today's layout inserts InCsumErrors and the rate-limit counters mid-line; a fixed-column reader
// would take InCsumErrors (0) for InDestUnreachs (1) here.
TEST(SnmpParser, CurrentLayoutPairsInsertedColumnsByName)
{
    const SnmpCounters c = parsed(sample("host-6.18.snmp"));
    const IcmpStatistics icmp = icmpFromSnmp(c);
    EXPECT_EQ(icmp.in.msgs, 1);
    EXPECT_EQ(icmp.in.destUnreachs, 1);
    EXPECT_EQ(icmp.in.errors, 0);
    EXPECT_EQ(icmp.out, IcmpCounters{});

    const TcpStatistics tcp = tcpFromSnmp(c, parseSockstat(sample("host-6.18.sockstat")));
    EXPECT_EQ(tcp.maxConn, -1);
    EXPECT_EQ(tcp.inSegs, 1477);
    EXPECT_EQ(tcp.outRsts, 2);
    EXPECT_EQ(tcp.numConns, 1); // inuse 1, none in TIME-WAIT

    const IpStatistics ip = ipFromSnmp(c);
    EXPECT_EQ(ip.forwarding, 2);
    EXPECT_EQ(ip.defaultTtl, 64);
    EXPECT_EQ(ip.outRequests, 947);
    EXPECT_EQ(ip.fragCreates, 0); // not OutTransmits (947), the column after it
}

TEST(SnmpParser, ShortValueLinesLeaveTheMissingNamesAtZero)
{
    const SnmpCounters c = parsed("Udp: InDatagrams NoPorts InErrors OutDatagrams\nUdp: 5 6\n"
                                  "Tcp: RtoAlgorithm\nTcp: 4 99 98\n");
    EXPECT_EQ(udpFromSnmp(c, {}), (UdpStatistics{5, 6, 0, 0, 0}));
    EXPECT_EQ(c.value("TcpRtoAlgorithm"), 4);
    EXPECT_EQ(c.size(), 3); // the surplus Tcp values are dropped
}

TEST(SnmpParser, BadTextIsAnErrorNamingWhatIsWrong)
{
    const struct {
        const char *text;
        const char *mentions;
    } cases[] = {
        {"Tcp: RtoAlgorithm MaxConn\nTcp: 1 x12\n", "MaxConn"},
        {"Tcp: InSegs\nTcp: 18446744073709551616\n", "InSegs"}, // 2^64 does not fit
        {"Tcp: InSegs\nTcp: 12 \nno section here\n", "no section here"},
    };
    for (const auto &c : cases) {
        auto result = parseSnmp(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_TRUE(result.error().message.contains(QLatin1StringView(c.mentions))) << result.error().message.toStdString();
    }
}

TEST(SnmpParser, SockstatCountsTcpAndUdpSockets)
{
    // sockstat, then sockstat6 as the statistics reader joins them.
    const SockstatCounts s = parseSockstat("sockets: used 31\nTCP: inuse 12 orphan 0 tw 30 alloc 13 mem 2\n"
                                           "UDP: inuse 4 mem 1\nUDPLITE: inuse 8\n"
                                           "\nTCP6: inuse 5\nUDP6: inuse 6\nUDPLITE6: inuse 0\n");
    EXPECT_EQ(s.tcpInUse, 12);
    EXPECT_EQ(s.tcpTimeWait, 30);
    EXPECT_EQ(s.udpInUse, 4); // not UDPLITE's, nor UDP6's
    EXPECT_EQ(s.tcp6InUse, 5);
    EXPECT_EQ(platform::tcpFromSnmp({}, s).numConns, 12 + 5 + 30) << "both families, like the TCP counters";
}

TEST(SnmpParser, HugeSockstatCountsSaturateTheConnectionCount)
{
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char *text;
        std::int64_t numConns;
    };
    const Case cases[] = {
        {"TCP: inuse 9223372036854775807 tw 1\n", most},
        {"TCP: inuse 9223372036854775000 tw 9223372036854775000\n", most},
        {"TCP: inuse -9223372036854775808 tw -1\n", least},
        {"TCP: inuse 9223372036854775807 tw -1\n", most - 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tcpFromSnmp({}, parseSockstat(c.text)).numConns, c.numConns) << c.text;
}

} // namespace
