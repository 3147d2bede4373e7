#include "platform/linux/kernel/LinuxNetworkConfiguration.h"
#include "tests/platform/linux/TestNamespace.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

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
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].description, QStringLiteral("lo"));
    EXPECT_EQ(list[0].type, 24);
    EXPECT_EQ(list[1].description, QStringLiteral("wan0"));
    EXPECT_EQ(list[2].description, QStringLiteral("lan0"));

    const AdapterInformation &wan = list[1];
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

    const AdapterInformation &lan = list[2];
    EXPECT_TRUE(lan.addresses.empty());
    EXPECT_EQ(lan.gateway, QString());
    EXPECT_FALSE(lan.dhcpEnabled);
    EXPECT_EQ(lan.leaseObtained, 0);
}

// A dhclient lease file of the interface gives the server and the lease's own times.
TEST(LinuxNetworkConfiguration, TakesTheLeaseFromADhclientFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to build a network namespace";
    TestNamespace ns;
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip({"link", "add", "eth0", "type", "ifb"}));
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_DATA_DIR "/dhcp/dhclient.eth0.leases"), dir.filePath("dhclient.eth0.leases")));
    LinuxNetworkConfiguration::Files files;
    files.leaseFolders = {dir.path()};
    LinuxNetworkConfiguration configuration(files);
    std::optional<platform::Result<std::vector<AdapterInformation>>> adapters;
    ASSERT_TRUE(ns.inside([&] { adapters.emplace(configuration.adapters()); }));
    ASSERT_TRUE(adapters->ok());
    ASSERT_EQ((*adapters)->size(), 2u);
    const AdapterInformation &eth = (*adapters)->at(1);
    EXPECT_TRUE(eth.dhcpEnabled);
    EXPECT_EQ(eth.dhcpServer, QStringLiteral("192.0.2.67"));
    EXPECT_EQ(eth.leaseObtained, 1704970800 - 7200);
    EXPECT_EQ(eth.leaseExpires, 1704970800);
    EXPECT_FALSE((*adapters)->at(0).dhcpEnabled) << "lo has no lease";
}

TEST(LinuxNetworkConfiguration, DottedMasksOfPrefixLengths)
{
    const std::pair<int, const char *> cases[] = {{0, "0.0.0.0"}, {8, "255.0.0.0"}, {20, "255.255.240.0"},
                                                  {25, "255.255.255.128"}, {32, "255.255.255.255"}};
    for (const auto &[prefix, mask] : cases)
        EXPECT_EQ(platform::dottedMask(prefix), QLatin1StringView(mask)) << prefix;
}

} // namespace
