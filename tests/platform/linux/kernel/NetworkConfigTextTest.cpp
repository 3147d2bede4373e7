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

// The sample has a default-duid holding an escaped quote before every lease, comments after the
// times of a lease written with local time format, and a quoted option full of syntax.
TEST(DhclientLeases, TheLastLeaseOfTheInterfaceWins)
{
    const QByteArray text = sample("dhclient.eth0.leases");
    const struct {
        const char *interface;
        const char *address;
        const char *server;
        std::int64_t obtained, expires;
    } cases[] = {
        {"eth0", "192.0.2.10", "192.0.2.67", 1704970800 - 7200, 1704970800}, // 2024-01-11 11:00:00 UTC
        {"wlan0", "198.51.100.20", "198.51.100.1", 0, 0},                     // never expires: no times
        {"eth1", "203.0.113.5", "203.0.113.1", 1704970800 - 600, 1704970800}, // fields after # comments
        {"eth2", "203.0.113.9", "203.0.113.2", 1704970800 - 300, 1704970800}, // after an escaped quote
    };
    for (const auto &c : cases) {
        const auto lease = parseDhclientLeases(text, QString::fromLatin1(c.interface));
        ASSERT_TRUE(lease.has_value()) << c.interface;
        EXPECT_EQ(lease->address, QLatin1StringView(c.address)) << c.interface;
        EXPECT_EQ(lease->server, QLatin1StringView(c.server)) << c.interface;
        EXPECT_EQ(lease->obtained, c.obtained) << c.interface;
        EXPECT_EQ(lease->expires, c.expires) << c.interface;
    }
    EXPECT_FALSE(parseDhclientLeases(text, QStringLiteral("eth3")).has_value());
    EXPECT_FALSE(parseDhclientLeases(text, QStringLiteral("eth")).has_value());
}

// nmcli's "DHCP4.OPTION[n]:   name = value" lines as the options map.
QHash<QString, QString> nmcliOptions(const QByteArray &text)
{
    QHash<QString, QString> options;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const qsizetype equals = line.indexOf(" = ");
        if (colon > 0 && equals > colon)
            options.insert(QString::fromUtf8(line.mid(colon + 1, equals - colon - 1).trimmed()),
                           QString::fromUtf8(line.mid(equals + 3).trimmed()));
    }
    return options;
}

TEST(NetworkManagerOptions, GiveTheLeasesAddressServerAndTimes)
{
    const auto lease = leaseFromNetworkManagerOptions(nmcliOptions(sample("networkmanager.eth0.options")));
    ASSERT_TRUE(lease.has_value());
    EXPECT_EQ(lease->address, QStringLiteral("192.0.2.10"));
    EXPECT_EQ(lease->server, QStringLiteral("192.0.2.67"));
    EXPECT_EQ(lease->expires, 1704970800);
    EXPECT_EQ(lease->obtained, 1704970800 - 7200);

    // An infinite lease has no expiry; without an address there is no lease at all.
    const auto forever = leaseFromNetworkManagerOptions({{"ip_address", "192.0.2.10"}, {"dhcp_lease_time", "4294967295"}});
    ASSERT_TRUE(forever.has_value());
    EXPECT_EQ(forever->expires, 0);
    EXPECT_EQ(forever->obtained, 0);
    EXPECT_FALSE(leaseFromNetworkManagerOptions({{"dhcp_server_identifier", "192.0.2.67"}}).has_value());
    EXPECT_FALSE(leaseFromNetworkManagerOptions({}).has_value());
}

TEST(DhcpLeases, OnlyALeaseOfACurrentAddressThatHasNotExpiredIsCurrent)
{
    constexpr std::int64_t Now = 1'800'000'000;
    const QStringList addresses{"192.0.2.10", "198.51.100.7"};
    const struct {
        const char *address;
        std::int64_t expires;
        bool current;
    } cases[] = {
        {"192.0.2.10", Now + 60, true},
        {"198.51.100.7", Now + 60, true},  // the adapter's second address
        {"192.0.2.10", 0, true},           // never expires
        {"192.0.2.10", Now, false},        // expired this second
        {"192.0.2.10", 1704970800, false}, // years ago: the adapter was made static since
        {"192.0.2.11", Now + 60, false},   // another address
        {"", Now + 60, false},
    };
    for (const auto &c : cases) {
        DhcpLease lease;
        lease.address = QString::fromLatin1(c.address);
        lease.expires = c.expires;
        EXPECT_EQ(leaseIsCurrent(lease, addresses, Now), c.current) << c.address << " " << c.expires;
    }
    DhcpLease any;
    any.address = QStringLiteral("192.0.2.10");
    EXPECT_FALSE(leaseIsCurrent(any, {}, Now)) << "an adapter without addresses has no lease";
}

} // namespace
