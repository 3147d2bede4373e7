#include "platform/linux/kernel/ProcProtocolStatistics.h"
#include "tests/platform/linux/TestNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

using platform::ProcProtocolStatistics;
using testsupport::TestNamespace;

namespace {

// A namespace with lo and an ifb link holding two addresses and a default route: the counts the
// counter file lacks come from the kernel's own tables, the counters from the namespace's file.
TEST(ProcProtocolStatistics, ReadsTheCallingThreadsNamespace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to build a network namespace";
    TestNamespace ns;
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip({"link", "add", "wan0", "type", "ifb"}));
    ASSERT_TRUE(ns.ip({"link", "set", "wan0", "up"}));
    ASSERT_TRUE(ns.ip({"addr", "add", "192.0.2.10/24", "dev", "wan0"}));
    ASSERT_TRUE(ns.ip({"addr", "add", "198.51.100.7/25", "dev", "wan0"}));
    ASSERT_TRUE(ns.ip({"route", "add", "default", "via", "192.0.2.1"}));

    ProcProtocolStatistics statistics;
    std::optional<platform::Result<platform::IpStatistics>> ip;
    std::optional<platform::Result<platform::TcpStatistics>> before, after;
    std::optional<platform::Result<platform::UdpStatistics>> udp;
    ASSERT_TRUE(ns.inside([&] {
        ip.emplace(statistics.ip());
        before.emplace(statistics.tcp());
        // A listener and a connection to it on the namespace's loopback.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        const int datagrams = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        ::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length);
        ::connect(client, reinterpret_cast<sockaddr *>(&at), sizeof at);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        ::bind(datagrams, reinterpret_cast<sockaddr *>(&any), sizeof any);
        after.emplace(statistics.tcp());
        udp.emplace(statistics.udp());
        ::close(client);
        ::close(listener);
        ::close(datagrams);
    }));

    ASSERT_TRUE(ip->ok()) << ip->error().message.toStdString();
    EXPECT_EQ((*ip)->numIf, 2);     // lo, wan0
    EXPECT_EQ((*ip)->numAddr, 3);   // 127.0.0.1 and the two
    EXPECT_EQ((*ip)->numRoutes, 3); // the two subnets and the default route
    EXPECT_EQ((*ip)->defaultTtl, 64);
    EXPECT_EQ((*ip)->forwarding, 2) << "a fresh namespace does not forward";
    EXPECT_EQ((*ip)->routingDiscards, 0);

    ASSERT_TRUE(before->ok() && after->ok());
    EXPECT_EQ((*before)->activeOpens, 0) << "a fresh namespace has its own counters";
    EXPECT_EQ((*after)->activeOpens, 1);
    EXPECT_EQ((*after)->passiveOpens, 1);
    EXPECT_EQ((*after)->currEstab, 2);
    EXPECT_EQ((*after)->maxConn, -1);
    EXPECT_EQ((*after)->numConns, 3) << "listener, client and the accepted connection";
    ASSERT_TRUE(udp->ok());
    EXPECT_EQ((*udp)->numAddrs, 1);
}

TEST(ProcProtocolStatistics, AMissingFileIsAnErrorNamingIt)
{
    ProcProtocolStatistics statistics(QStringLiteral("/nonexistent-folder"));
    const auto tcp = statistics.tcp();
    ASSERT_FALSE(tcp.ok());
    EXPECT_TRUE(tcp.error().message.contains(QStringLiteral("/nonexistent-folder/snmp")));
    EXPECT_FALSE(statistics.icmp().ok());
}

} // namespace
