#include "platform/linux/kernel/NetworkConfigText.h"

#include "tests/support/Samples.h"


#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray sample(const char *name)
{
    return testing_support::sample(QStringLiteral("dhcp/") + QLatin1StringView(name));
}

TEST(ResolvConf, NameserversInOrderWithoutCommentsOrOtherLines)
{
    const QStringList servers = parseResolvConf("# nameserver 10.0.0.1\n"
                                                "search lab.example\n"
                                                "nameserver 192.0.2.53\n"
                                                "  nameserver\t198.51.100.53 # second\n"
                                                "; nameserver 10.0.0.2\n"
                                                "nameservers 10.0.0.3\n"
                                                "nameserver 2001:db8::53\n");
    EXPECT_EQ(servers, (QStringList{"192.0.2.53", "198.51.100.53", "2001:db8::53"}));
}

TEST(ResolvConf, OnlyTheLocalStubCallsForTheUpstreamServers)
{
    EXPECT_TRUE(onlyLocalStubs({"127.0.0.53"}));
    EXPECT_TRUE(onlyLocalStubs({"127.0.0.53", "127.0.0.54"}));
    EXPECT_FALSE(onlyLocalStubs({"127.0.0.53", "192.0.2.53"}));
    EXPECT_FALSE(onlyLocalStubs({"127.0.0.1"})) << "a resolver of its own on the host is what it is";
    EXPECT_FALSE(onlyLocalStubs({}));
}

TEST(DhclientLeases, TheLastLeaseOfTheInterfaceWins)
{
    const QByteArray text = sample("dhclient.eth0.leases");
    const struct {
        const char *interface;
        const char *server;
        std::int64_t obtained, expires;
    } cases[] = {
        {"eth0", "192.0.2.67", 1704970800 - 7200, 1704970800}, // 2024-01-11 11:00:00 UTC
        {"wlan0", "198.51.100.1", 0, 0},                        // never expires: no times
        {"eth1", "203.0.113.1", 1704970800 - 600, 1704970800},
    };
    for (const auto &c : cases) {
        const auto lease = parseDhclientLeases(text, QString::fromLatin1(c.interface));
        ASSERT_TRUE(lease.has_value()) << c.interface;
        EXPECT_EQ(lease->server, QLatin1StringView(c.server)) << c.interface;
        EXPECT_EQ(lease->obtained, c.obtained) << c.interface;
        EXPECT_EQ(lease->expires, c.expires) << c.interface;
    }
    EXPECT_FALSE(parseDhclientLeases(text, QStringLiteral("eth2")).has_value());
    EXPECT_FALSE(parseDhclientLeases(text, QStringLiteral("eth")).has_value());
}

} // namespace
