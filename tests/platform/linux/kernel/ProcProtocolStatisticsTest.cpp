#include "platform/linux/kernel/ProcProtocolStatistics.h"
#include "tests/platform/linux/TestNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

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
    // The table sizes are counted on a thread of their own: a later read has them.
    const auto readUntil = [&](std::int64_t routes) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            ip.emplace(statistics.ip());
            if (ip->ok() && (*ip)->numRoutes == routes)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
    };
    std::optional<platform::Result<platform::TcpStatistics>> before, after;
    std::optional<platform::Result<platform::UdpStatistics>> udp;
    ASSERT_TRUE(ns.inside([&] {
        readUntil(3);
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
        // The same over IPv6, which the TCP counters count too.
        const int listener6 = ::socket(AF_INET6, SOCK_STREAM, 0);
        const int client6 = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 at6{};
        at6.sin6_family = AF_INET6;
        at6.sin6_addr = in6addr_loopback;
        length = sizeof at6;
        ::bind(listener6, reinterpret_cast<sockaddr *>(&at6), sizeof at6);
        ::listen(listener6, 1);
        ::getsockname(listener6, reinterpret_cast<sockaddr *>(&at6), &length);
        const bool connected6 = ::connect(client6, reinterpret_cast<sockaddr *>(&at6), sizeof at6) == 0;
        EXPECT_TRUE(connected6) << "the namespace's loopback has ::1";
        after.emplace(statistics.tcp());
        udp.emplace(statistics.udp());
        ::close(client6);
        ::close(listener6);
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
    EXPECT_EQ((*after)->activeOpens, 2);
    EXPECT_EQ((*after)->passiveOpens, 2);
    EXPECT_EQ((*after)->currEstab, 4);
    EXPECT_EQ((*after)->maxConn, -1);
    EXPECT_EQ((*after)->numConns, 6) << "listener, client and the accepted connection, in each family";
    ASSERT_TRUE(udp->ok());
    EXPECT_EQ((*udp)->numAddrs, 1);

    // A route of another table is no route of the main one; a new one of the main table is
    // counted by a later read.
    ASSERT_TRUE(ns.ip({"route", "add", "203.0.113.0/24", "dev", "wan0", "table", "100"}));
    ASSERT_TRUE(ns.ip({"route", "add", "198.51.100.128/25", "via", "192.0.2.1"}));
    ASSERT_TRUE(ns.inside([&] { readUntil(4); }));
    EXPECT_EQ((*ip)->numRoutes, 4);
    EXPECT_EQ((*ip)->numAddr, 3);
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
