#include "platform/linux/netlink/NetlinkInterfaceTable.h"
#include "platform/linux/netlink/NetlinkSocket.h"
#include "tests/platform/linux/TestNamespace.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>

// Readable times in failure messages.
void PrintTo(const QDateTime &t, std::ostream *os)
{
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}

using platform::InterfaceRow;
using platform::NetlinkInterfaceTable;
using testsupport::TestNamespace;

namespace {

constexpr int datagramPayload = 100;
constexpr int datagramOnWire = datagramPayload + 8 + 20; // UDP and IPv4 headers, as lo counts them

// Sends datagrams to 127.0.0.1 in the calling thread's namespace (nobody listens; lo counts them).
void sendLoopbackDatagrams(int count)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char payload[datagramPayload] = {};
    for (int i = 0; i < count; ++i)
        ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

std::map<QString, InterfaceRow> byName(const std::vector<InterfaceRow> &rows)
{
    std::map<QString, InterfaceRow> out;
    for (const InterfaceRow &r : rows)
        out.emplace(r.name, r);
    return out;
}

// A namespace with lo (up), ifb `quiet` (down, with an alias) and a veth pair `vup` (up, peer
// down) / `vdown`: nothing in it sends a packet unless the test does.
class NetlinkInterfaceTableNs : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to build a network namespace";
        ns.emplace();
        ASSERT_TRUE(ns->ok());
        ASSERT_TRUE(ns->ip({"link", "add", "quiet", "type", "ifb"}));
        ASSERT_TRUE(ns->ip({"link", "set", "quiet", "alias", "lab uplink"}));
        ASSERT_TRUE(ns->ip({"link", "add", "vup", "type", "veth", "peer", "name", "vdown"}));
        ASSERT_TRUE(ns->ip({"link", "set", "vup", "up"}));
    }

    // The first read joins the namespace: the reader's sockets stay there for later reads.
    platform::Result<std::vector<InterfaceRow>> firstRead(NetlinkInterfaceTable &table)
    {
        std::optional<platform::Result<std::vector<InterfaceRow>>> rows;
        EXPECT_TRUE(ns->inside([&] { rows.emplace(table.read()); }));
        if (!rows)
            return platform::Error{-1, QStringLiteral("could not join the namespace")};
        return *rows;
    }

    void traffic(int datagrams)
    {
        ASSERT_TRUE(ns->inside([&] { sendLoopbackDatagrams(datagrams); }));
    }

    std::optional<TestNamespace> ns; // made only when the test can run
};

} // namespace

TEST_F(NetlinkInterfaceTableNs, RowsAgreeWithIpShow)
{
    traffic(5);
    for (auto mode : {NetlinkInterfaceTable::Mode::Cached, NetlinkInterfaceTable::Mode::DumpEveryRead}) {
        SCOPED_TRACE(mode == NetlinkInterfaceTable::Mode::Cached ? "cached" : "dump every read");
        NetlinkInterfaceTable table(mode);
        auto rows = firstRead(table);
        ASSERT_TRUE(rows.ok()) << rows.error().message.toStdString();
        const auto shown = QJsonDocument::fromJson(ns->ipOutput({"-s", "-j", "link", "show"})).array();
        ASSERT_EQ(rows->size(), std::size_t(shown.size()));

        std::uint64_t inTotal = 0, outTotal = 0, shownIn = 0, shownOut = 0;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const InterfaceRow &row = rows.value()[i];
            const QJsonObject link = shown[qsizetype(i)].toObject();
            SCOPED_TRACE(row.name.toStdString());
            EXPECT_EQ(row.index, link["ifindex"].toInt());
            EXPECT_EQ(row.name, link["ifname"].toString());
            EXPECT_EQ(row.mtu, link["mtu"].toInt());
            EXPECT_EQ(QString::fromLatin1(row.physicalAddress.toHex(':')), link["address"].toString());
            const QString alias = link["ifalias"].toString();
            EXPECT_EQ(row.description, alias.isEmpty() ? row.name : alias);
            const QJsonObject rx = link["stats64"]["rx"].toObject(), tx = link["stats64"]["tx"].toObject();
            EXPECT_EQ(row.inOctets, std::uint64_t(rx["bytes"].toInteger()));
            EXPECT_EQ(row.inUnicastPackets + row.inNonUnicastPackets, std::uint64_t(rx["packets"].toInteger()));
            EXPECT_EQ(row.outOctets, std::uint64_t(tx["bytes"].toInteger()));
            EXPECT_EQ(row.outUnicastPackets, std::uint64_t(tx["packets"].toInteger()));
            inTotal += row.inOctets;
            outTotal += row.outOctets;
            shownIn += std::uint64_t(rx["bytes"].toInteger());
            shownOut += std::uint64_t(tx["bytes"].toInteger());
        }
        EXPECT_EQ(inTotal, shownIn);
        EXPECT_EQ(outTotal, shownOut);
        EXPECT_GE(inTotal, std::uint64_t(5 * datagramOnWire));

        const auto rowsByName = byName(*rows);
        EXPECT_EQ(rowsByName.at("lo").type, platform::IfTypeLoopback);
        EXPECT_EQ(rowsByName.at("lo").operStatus, platform::OperOperational);
        EXPECT_EQ(rowsByName.at("quiet").description, QStringLiteral("lab uplink"));
        EXPECT_EQ(rowsByName.at("quiet").adminStatus, platform::AdminDown);
        EXPECT_EQ(rowsByName.at("quiet").operStatus, platform::OperNonOperational);
        EXPECT_EQ(rowsByName.at("vup").adminStatus, platform::AdminUp);
        EXPECT_EQ(rowsByName.at("vup").operStatus, platform::OperDisconnected);
        EXPECT_EQ(rowsByName.at("vup").type, platform::IfTypeEthernet);
    }
}

TEST_F(NetlinkInterfaceTableNs, CountersMoveWithoutDumpingTheLinks)
{
    NetlinkInterfaceTable table;
    auto before = firstRead(table);
    ASSERT_TRUE(before.ok());
    const int dumps = table.linkDumps();
    traffic(10);
    auto after = table.read();
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(table.linkDumps(), dumps) << "no link changed, so no link dump";
    const auto lo0 = byName(*before).at("lo"), lo1 = byName(*after).at("lo");
    EXPECT_GE(lo1.inOctets - lo0.inOctets, std::uint64_t(10 * datagramOnWire));
    EXPECT_GE(lo1.outOctets - lo0.outOctets, std::uint64_t(10 * datagramOnWire));
    EXPECT_EQ(lo1.lastChange, lo0.lastChange);
}

// Run twice: the table looking for announcements itself at each read, and told of them by an
// owner that watches its descriptor (as an event loop does), which the test plays.
class NetlinkLinkChanges : public NetlinkInterfaceTableNs, public testing::WithParamInterface<bool> {
protected:
    platform::Result<std::vector<InterfaceRow>> readAfterChanges(NetlinkInterfaceTable &table)
    {
        if (GetParam()) {
            pollfd watched{m_descriptor, POLLIN, 0};
            EXPECT_EQ(::poll(&watched, 1, 2000), 1) << "the descriptor tells of the change";
            table.linkChangesPending();
        }
        return table.read();
    }
    void watch(NetlinkInterfaceTable &table)
    {
        if (GetParam()) {
            m_descriptor = table.linkChangeDescriptor();
            ASSERT_GE(m_descriptor, 0);
        }
    }

private:
    int m_descriptor = -1;
};

INSTANTIATE_TEST_SUITE_P(Announcements, NetlinkLinkChanges, testing::Bool(),
                         [](const auto &info) { return info.param ? "Told" : "LookedFor"; });

TEST_P(NetlinkLinkChanges, ShowAtTheNextRead)
{
    NetlinkInterfaceTable table;
    auto before = firstRead(table);
    ASSERT_TRUE(before.ok());
    watch(table);
    const auto first = byName(*before);
    const QDateTime bootTime = first.at("lo").lastChange;
    // Before anything changed, every row gives the same time: the system's start, in the past.
    for (const auto &[name, row] : first)
        EXPECT_EQ(row.lastChange, bootTime) << name.toStdString();
    EXPECT_LT(bootTime, QDateTime::currentDateTime());

    const QDateTime changedFrom = QDateTime::currentDateTime().addMSecs(-1);
    ASSERT_TRUE(ns->ip({"link", "set", "quiet", "up"}));
    ASSERT_TRUE(ns->ip({"link", "set", "quiet", "alias", "renamed uplink"}));
    ASSERT_TRUE(ns->ip({"link", "add", "fresh", "type", "ifb"}));
    ASSERT_TRUE(ns->ip({"link", "set", "vup", "mtu", "1400"}));
    ASSERT_TRUE(ns->ip({"link", "del", "vdown"})); // takes its peer vup with it
    auto after = readAfterChanges(table);
    const QDateTime changedTo = QDateTime::currentDateTime().addMSecs(1);
    ASSERT_TRUE(after.ok());

    const auto second = byName(*after);
    EXPECT_EQ(second.count("vup") + second.count("vdown"), 0u);
    ASSERT_EQ(second.count("fresh"), 1u);
    const InterfaceRow &quiet = second.at("quiet");
    EXPECT_EQ(quiet.description, QStringLiteral("renamed uplink"));
    EXPECT_EQ(quiet.adminStatus, platform::AdminUp);
    EXPECT_EQ(quiet.operStatus, platform::OperOperational);
    EXPECT_GE(quiet.lastChange, changedFrom);
    EXPECT_LE(quiet.lastChange, changedTo);
    EXPECT_GE(second.at("fresh").lastChange, changedFrom) << "appeared after the reader started";
    EXPECT_EQ(second.at("lo").lastChange, bootTime);

    // A change that is undone before the next read still counts as a change.
    const QDateTime flapFrom = QDateTime::currentDateTime().addMSecs(-1);
    ASSERT_TRUE(ns->ip({"link", "set", "lo", "down"}));
    ASSERT_TRUE(ns->ip({"link", "set", "lo", "up"}));
    auto third = readAfterChanges(table);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(byName(*third).at("lo").operStatus, platform::OperOperational);
    EXPECT_GE(byName(*third).at("lo").lastChange, flapFrom);
}

// Reading this machine's own table needs no privilege.
TEST(NetlinkInterfaceTable, ReadsTheHostTable)
{
    NetlinkInterfaceTable table;
    auto rows = table.read();
    ASSERT_TRUE(rows.ok()) << rows.error().message.toStdString();
    const QStringList sysfs = QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(rows->size(), std::size_t(sysfs.size()));
    for (const InterfaceRow &row : *rows)
        EXPECT_TRUE(sysfs.contains(row.name)) << row.name.toStdString();
    const auto lo = byName(*rows).at("lo");
    EXPECT_EQ(lo.type, platform::IfTypeLoopback);
    EXPECT_EQ(lo.speedBitsPerSecond, 0u) << "loopback reports no speed";
    // A second read reuses the link rows and still answers every interface.
    auto again = table.read();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->size(), rows->size());
    EXPECT_GE(byName(*again).at("lo").inOctets, lo.inOctets);
}

TEST(NetlinkSocket, FailureIsAValueWithAMessage)
{
    auto socket = platform::NetlinkSocket::open(4242); // no such netlink protocol
    ASSERT_FALSE(socket.ok());
    EXPECT_NE(socket.error().code, 0);
    EXPECT_TRUE(socket.error().message.startsWith(QStringLiteral("Netlink socket failed: ")))
        << socket.error().message.toStdString();
}
