#include "platform/linux/kernel/LinuxNetworkConfiguration.h"
#include "tests/fakes/FakeDhcpOptionsSource.h"
#include "tests/platform/linux/TestNamespace.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>

using platform::AdapterInformation;
using platform::LinuxNetworkConfiguration;
using testsupport::TestNamespace;

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A namespace with lo and an ifb link `wan0`: two fixed addresses, one with a lifetime as a DHCP
// client sets it, and a default route through it; a second link `lan0` with nothing.
TEST(LinuxNetworkConfiguration, ReadsAdaptersAndParametersOfTheNamespace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to build a network namespace";
    TestNamespace ns;
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip({"link", "add", "wan0", "address", "00:0a:95:9d:68:16", "type", "ifb"}));
    ASSERT_TRUE(ns.ip({"link", "add", "lan0", "type", "ifb"}));
    ASSERT_TRUE(ns.ip({"link", "set", "wan0", "up"}));
    ASSERT_TRUE(ns.ip({"addr", "add", "192.0.2.10/24", "dev", "wan0"}));
    ASSERT_TRUE(ns.ip({"addr", "add", "198.51.100.7/25", "dev", "wan0", "valid_lft", "3600", "preferred_lft", "1800"}));
    ASSERT_TRUE(ns.ip({"route", "add", "default", "via", "192.0.2.1"}));

    QTemporaryDir dir;
    LinuxNetworkConfiguration::Files files;
    files.resolvConf = dir.filePath("resolv.conf");
    files.resolvedUpstream = dir.filePath("upstream.conf");
    files.leaseFolders = {dir.path()};
    writeFile(files.resolvConf, "nameserver 127.0.0.53\noptions edns0\n");
    writeFile(files.resolvedUpstream, "nameserver 192.0.2.53\nnameserver 198.51.100.53\n");
    LinuxNetworkConfiguration configuration(files);

    std::optional<platform::Result<platform::FixedInformation>> fixed;
    std::optional<platform::Result<std::vector<AdapterInformation>>> adapters;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(ns.inside([&] {
        // This thread's namespace forwards; the host's setting is another one.
        const int fd = ::open("/proc/sys/net/ipv4/ip_forward", O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "1\n", 2), 2);
        ::close(fd);
        fixed.emplace(configuration.fixedInformation());
        adapters.emplace(configuration.adapters());
    }));

    ASSERT_TRUE(fixed->ok());
    EXPECT_FALSE((*fixed)->hostName.isEmpty());
    EXPECT_EQ((*fixed)->dnsServers, (QStringList{"192.0.2.53", "198.51.100.53"})) << "the stub's upstream servers";
    EXPECT_EQ((*fixed)->nodeType, 0);
    EXPECT_TRUE((*fixed)->enableRouting);

    ASSERT_TRUE(adapters->ok()) << adapters->error().message.toStdString();
    const std::vector<AdapterInformation> &list = **adapters;
    ASSERT_EQ(list.size(), 2u) << "the loopback interface is no adapter";
    EXPECT_EQ(list[0].description, QStringLiteral("wan0"));
    EXPECT_EQ(list[1].description, QStringLiteral("lan0"));

    const AdapterInformation &wan = list[0];
    EXPECT_EQ(wan.type, 6);
    EXPECT_EQ(wan.address, QByteArray::fromHex("000a959d6816"));
    ASSERT_EQ(wan.addresses.size(), 2u);
    EXPECT_EQ(wan.addresses[0].address, QStringLiteral("192.0.2.10"));
    EXPECT_EQ(wan.addresses[0].mask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(wan.addresses[1].address, QStringLiteral("198.51.100.7"));
    EXPECT_EQ(wan.addresses[1].mask, QStringLiteral("255.255.255.128"));
    EXPECT_EQ(wan.gateway, QStringLiteral("192.0.2.1"));
    EXPECT_TRUE(wan.dhcpEnabled) << "an address with a lifetime is dynamic";
    EXPECT_NEAR(double(wan.leaseObtained), double(before), 5);
    EXPECT_NEAR(double(wan.leaseExpires - wan.leaseObtained), 3600, 1) << "the lifetime the client gave";
    EXPECT_EQ(wan.dhcpServer, QString()) << "the kernel does not know the server";

    const AdapterInformation &lan = list[1];
    EXPECT_TRUE(lan.addresses.empty());
    EXPECT_EQ(lan.gateway, QString());
    EXPECT_FALSE(lan.dhcpEnabled);
    EXPECT_EQ(lan.leaseObtained, 0);
}

// The lease shown is the first current one of: the dhclient file, NetworkManager's options, the
// kernel's lifetime. eth0 holds 192.0.2.10 for good (a static address), so without a current lease
// it is no DHCP adapter at all, whatever old files say.
TEST(LinuxNetworkConfiguration, TakesOnlyACurrentLeaseFromAFileOrNetworkManager)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to build a network namespace";
    TestNamespace ns;
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip({"link", "add", "eth0", "type", "ifb"}));
    ASSERT_TRUE(ns.ip({"addr", "add", "192.0.2.10/24", "dev", "eth0"}));

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto dhclient = [](const char *address, qint64 expires) {
        return QStringLiteral("lease {\n  interface \"eth0\";\n  fixed-address %1;\n  option dhcp-lease-time 3600;\n"
                              "  option dhcp-server-identifier 192.0.2.66;\n  expire epoch %2; # local time\n}\n")
            .arg(QLatin1StringView(address))
            .arg(expires)
            .toLatin1();
    };
    const auto manager = [](const char *address, qint64 expires) {
        return QHash<QString, QString>{{"ip_address", QLatin1StringView(address)},
                                       {"dhcp_server_identifier", "192.0.2.67"},
                                       {"dhcp_lease_time", "600"},
                                       {"expiry", QString::number(expires)}};
    };
    const QByteArray oldSample = [] {
        QFile f(QStringLiteral(TEST_DATA_DIR "/dhcp/dhclient.eth0.leases"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(oldSample.isEmpty());

    const struct {
        const char *what;
        QByteArray file;
        QHash<QString, QString> options;
        const char *server; // nullptr: no DHCP
        qint64 expires;
    } cases[] = {
        {"a current lease file", dhclient("192.0.2.10", now + 3000), {}, "192.0.2.66", now + 3000},
        {"the file before the manager", dhclient("192.0.2.10", now + 3000), manager("192.0.2.10", now + 500),
         "192.0.2.66", now + 3000},
        {"a lease from 2024 of a static adapter", oldSample, {}, nullptr, 0},
        {"an expired file, the manager's lease", oldSample, manager("192.0.2.10", now + 500), "192.0.2.67", now + 500},
        {"a file of another address", dhclient("192.0.2.99", now + 3000), {}, nullptr, 0},
        {"the manager's lease of another address", {}, manager("192.0.2.99", now + 500), nullptr, 0},
        {"the manager's expired lease", {}, manager("192.0.2.10", now - 5), nullptr, 0},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        if (!c.file.isEmpty())
            writeFile(dir.filePath("dhclient.eth0.leases"), c.file);
        fakes::FakeDhcpOptionsSource networkManager;
        if (!c.options.isEmpty())
            networkManager.options.insert(QStringLiteral("eth0"), c.options);
        LinuxNetworkConfiguration::Files files;
        files.leaseFolders = {dir.path()};
        LinuxNetworkConfiguration configuration(files, &networkManager);
        std::optional<platform::Result<std::vector<AdapterInformation>>> adapters;
        // The manager is asked only by a refresh, on a thread of the configuration's.
        ASSERT_TRUE(ns.inside([&] { adapters.emplace(configuration.adapters()); }));
        EXPECT_TRUE(networkManager.asked.isEmpty()) << c.what;
        EXPECT_EQ(configuration.refreshLeases({"eth0"}).result(), !c.options.isEmpty()) << c.what;
        EXPECT_EQ(networkManager.asked, QStringList{"eth0"}) << c.what;
        EXPECT_NE(networkManager.askedOn, QThread::currentThread()) << c.what;
        EXPECT_FALSE(configuration.refreshLeases({"eth0"}).result()) << "nothing changed: " << c.what;
        ASSERT_TRUE(ns.inside([&] { adapters.emplace(configuration.adapters()); }));
        ASSERT_TRUE(adapters->ok()) << c.what;
        ASSERT_EQ((*adapters)->size(), 1u) << c.what;
        const AdapterInformation &eth = (*adapters)->front();
        EXPECT_EQ(eth.dhcpEnabled, c.server != nullptr) << c.what;
        EXPECT_EQ(eth.dhcpServer, c.server ? QLatin1StringView(c.server) : QLatin1StringView()) << c.what;
        EXPECT_EQ(eth.leaseExpires, c.expires) << c.what;
        EXPECT_EQ(eth.leaseObtained, c.server ? c.expires - (QLatin1StringView(c.server) == "192.0.2.66" ? 3600 : 600) : 0)
            << c.what;
    }
}

// The kernel's stamp is 32 bits of hundredths of a second since boot: it wraps after 497 days.
TEST(LinuxNetworkConfiguration, LeaseOfADynamicAddressSurvivesTheStampsWrap)
{
    constexpr std::int64_t Wrap = std::int64_t(1) << 32;
    constexpr std::int64_t Now = 1'700'000'000'000; // ms
    const struct {
        std::int64_t sinceBoot;
        std::uint32_t updated;
        std::int64_t secondsAgo;
    } cases[] = {
        {10'000, 5'000, 50},                    // a young boot
        {Wrap - 100, std::uint32_t(Wrap - 5'100), 50},
        {Wrap + 1'000, std::uint32_t(Wrap - 4'000), 50}, // set before the wrap, read after it
        {Wrap + 1'000, 500, 5},                 // set after the wrap
        {3 * Wrap + 7'000, 2'000, 50},          // the third wrap
    };
    for (const auto &c : cases) {
        const auto [obtained, expires] = platform::leaseOfDynamicAddress(c.updated, 3600, c.sinceBoot, Now);
        EXPECT_EQ(obtained, Now / 1000 - c.secondsAgo) << c.sinceBoot << " " << c.updated;
        EXPECT_EQ(expires, Now / 1000 + 3600) << c.sinceBoot << " " << c.updated;
    }
}

TEST(LinuxNetworkConfiguration, DottedMasksOfPrefixLengths)
{
    const std::pair<int, const char *> cases[] = {{0, "0.0.0.0"}, {8, "255.0.0.0"}, {20, "255.255.240.0"},
                                                  {25, "255.255.255.128"}, {32, "255.255.255.255"}};
    for (const auto &[prefix, mask] : cases)
        EXPECT_EQ(platform::dottedMask(prefix), QLatin1StringView(mask)) << prefix;
}

} // namespace
