// The settings helper's work on a temporary root: kernel settings as files, links as a stand-in,
// the drop-in written beside them. No test here touches the machine's own settings.
#include "tuner/apply/Links.h"
#include "tuner/apply/SystemApplier.h"

#include "tests/support/Samples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/if.h>

#include <cerrno>
#include <map>

namespace {

class StandInLinks final : public apply::LinkControl {
public:
    std::optional<std::vector<apply::Link>> links() override { return list; }
    int setMtu(int index, int mtu) override
    {
        calls.emplace_back(index, mtu);
        if (refuse.count(index))
            return refuse[index];
        for (apply::Link &link : list)
            if (link.index == index)
                link.mtu = mtu;
        return 0;
    }

    std::vector<apply::Link> list{
        {1, "lo", IFF_UP | IFF_LOOPBACK, 65536, 0, 0},
        {2, "eth0", IFF_UP, 1500, 68, 9000},
        {3, "eth1", 0, 1500, 68, 9000},
        {4, "tap0", IFF_UP, 1500, 68, 65521},
    };
    std::map<int, int> refuse;                  // link index -> errno
    std::vector<std::pair<int, int>> calls;     // (index, mtu)
};

class SystemApplier : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        put("net/ipv4/tcp_rmem", "4096\t131072\t6291456\n");
        put("net/ipv4/ip_default_ttl", "64\n");
        put("net/ipv4/tcp_sack", "1\n");
        put("net/ipv6/conf/all/hop_limit", "64\n");
        put("net/ipv6/conf/eth0/hop_limit", "64\n");
        put("ns/system", "");
        paths.procSys = root.filePath(QStringLiteral("proc/sys")).toStdString();
        paths.dropIn = root.filePath(QStringLiteral("etc/sysctl.d/60-qelvor.conf")).toStdString();
        paths.ownNamespace = paths.systemNamespace = root.filePath(QStringLiteral("proc/sys/ns/system")).toStdString();
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("etc/sysctl.d"))));
    }

    void put(const QString &path, const QByteArray &content)
    {
        const QString file = root.filePath(QStringLiteral("proc/sys/") + path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray sysctl(const QString &path) const
    {
        QFile f(root.filePath(QStringLiteral("proc/sys/") + path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    QByteArray dropIn() const
    {
        QFile f(QString::fromStdString(paths.dropIn));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    std::string run(const std::string &body, const char *dropInLine = "drop-in write\n")
    {
        const apply::Parsed parsed = apply::parseRequest("qelvor-apply 1\n" + body + dropInLine + "end\n");
        EXPECT_TRUE(parsed.request) << parsed.reason;
        return parsed.request ? apply::applyRequest(*parsed.request, paths, links) : std::string();
    }

    QTemporaryDir root;
    apply::SystemPaths paths;
    StandInLinks links;
};

TEST_F(SystemApplier, AppliesEachSettingReportsWhatItReplacedAndKeepsExactlyThatInTheDropIn)
{
    const std::string answers = run("set net.ipv4.tcp_rmem 4096 8576 6291456\n"
                                    "set net.ipv4.ip_default_ttl 128\n"
                                    "set net.ipv6.conf.eth0.hop_limit 128\n"
                                    "mtu eth0 1492\n");
    EXPECT_EQ(answers, "set net.ipv4.tcp_rmem 4096 8576 6291456 was 4096 131072 6291456\n"
                       "set net.ipv4.ip_default_ttl 128 was 64\n"
                       "mtu eth0 1492 was 1500\n"
                       "set net.ipv6.conf.eth0.hop_limit 128 was 64\n"
                       "drop-in written\n"
                       "done\n");
    EXPECT_EQ(sysctl(QStringLiteral("net/ipv4/tcp_rmem")), "4096 8576 6291456\n");
    EXPECT_EQ(sysctl(QStringLiteral("net/ipv4/ip_default_ttl")), "128\n");
    EXPECT_EQ(sysctl(QStringLiteral("net/ipv6/conf/eth0/hop_limit")), "128\n");
    EXPECT_EQ(links.calls, (std::vector<std::pair<int, int>>{{2, 1492}}));
    EXPECT_EQ(dropIn(), "# Written by qelvor-apply for the Swiftane tuner; \"qelvor --restore\" removes it.\n"
                        "net.ipv4.tcp_rmem = 4096 8576 6291456\n"
                        "net.ipv4.ip_default_ttl = 128\n"
                        "net.ipv6.conf.eth0.hop_limit = 128\n");
    EXPECT_EQ(QFileInfo(QString::fromStdString(paths.dropIn)).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                  QFile::ReadOther);
}

TEST_F(SystemApplier, ASecondApplyReplacesTheDropInWholeAndLeavesNoTemporaryFile)
{
    run("set net.ipv4.ip_default_ttl 100\nset net.ipv4.tcp_sack 0\n");
    run("set net.ipv4.ip_default_ttl 128\n");
    EXPECT_EQ(dropIn(), "# Written by qelvor-apply for the Swiftane tuner; \"qelvor --restore\" removes it.\n"
                        "net.ipv4.ip_default_ttl = 128\n");
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("etc/sysctl.d"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("60-qelvor.conf")});

    EXPECT_EQ(run("", "drop-in remove\n"), "drop-in removed\ndone\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(paths.dropIn)));
    EXPECT_EQ(run("", "drop-in remove\n"), "drop-in absent\ndone\n");
}

TEST_F(SystemApplier, AFailedDropInLeavesTheOldOneAndSaysWhy)
{
    run("set net.ipv4.ip_default_ttl 100\n");
    const QByteArray before = dropIn();
    paths.dropIn = root.filePath(QStringLiteral("etc/missing/60-qelvor.conf")).toStdString();
    EXPECT_EQ(run("set net.ipv4.ip_default_ttl 128\n"),
              "set net.ipv4.ip_default_ttl 128 was 100\ndrop-in failed " + std::to_string(ENOENT) + "\ndone\n");
    paths.dropIn = root.filePath(QStringLiteral("etc/sysctl.d/60-qelvor.conf")).toStdString();
    EXPECT_EQ(dropIn(), before);
}

TEST_F(SystemApplier, InAnotherNamespaceTheDropInIsNeverWritten)
{
    put("ns/other", "");
    paths.ownNamespace = root.filePath(QStringLiteral("proc/sys/ns/other")).toStdString();
    EXPECT_EQ(run("set net.ipv4.ip_default_ttl 128\n"),
              "set net.ipv4.ip_default_ttl 128 was 64\ndrop-in other-namespace\ndone\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(paths.dropIn)));

    paths.ownNamespace = root.filePath(QStringLiteral("proc/sys/ns/unreadable")).toStdString();
    EXPECT_EQ(run("", "drop-in remove\n"), "drop-in other-namespace\ndone\n") << "unproven counts as other";
}

TEST_F(SystemApplier, AnUnknownLinkRefusesTheWholeRequest)
{
    for (const char *body : {"set net.ipv4.ip_default_ttl 128\nmtu eth9 1500\n",
                             "set net.ipv4.ip_default_ttl 128\nset net.ipv6.conf.eth9.hop_limit 128\n"}) {
        EXPECT_EQ(run(body), "invalid 3 unknown-link\n") << body;
        EXPECT_EQ(sysctl(QStringLiteral("net/ipv4/ip_default_ttl")), "64\n") << body;
        EXPECT_TRUE(links.calls.empty()) << body;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(paths.dropIn))) << body;
    }
}

TEST_F(SystemApplier, ARefusedMtuLeavesTheOtherSettingsAppliedAndIsReported)
{
    links.refuse[2] = EINVAL;
    const std::string answers = run("set net.ipv4.ip_default_ttl 128\n"
                                    "mtu lo 1500\n"
                                    "mtu eth0 1400\n"
                                    "mtu eth1 1400\n"
                                    "mtu tap0 65535\n");
    EXPECT_EQ(answers, "set net.ipv4.ip_default_ttl 128 was 64\n"
                       "skipped mtu lo loopback\n"
                       "refused mtu eth0 kernel " + std::to_string(EINVAL) + "\n"
                       "skipped mtu eth1 down\n"
                       "refused mtu tap0 above-maximum 65521\n"
                       "drop-in written\n"
                       "done\n");
    EXPECT_EQ(links.calls, (std::vector<std::pair<int, int>>{{2, 1400}})) << "only eth0 reached the kernel";
    EXPECT_EQ(sysctl(QStringLiteral("net/ipv4/ip_default_ttl")), "128\n");
}

TEST_F(SystemApplier, AnMtuBelow1280TakesIpv6OffAndThePerLinkHopLimitWaitsForIt)
{
    links.list.push_back({5, "wlan0", IFF_UP, 1500, 68, 2304});
    const std::string answers = run("mtu eth0 576\nmtu wlan0 1000\n"
                                    "set net.ipv6.conf.wlan0.hop_limit 128\nset net.ipv6.conf.eth1.hop_limit 128\n");
    EXPECT_EQ(answers, "mtu eth0 576 was 1500\n"
                       "ipv6-off eth0\n"
                       "mtu wlan0 1000 was 1500\n"
                       "skipped set net.ipv6.conf.wlan0.hop_limit no-ipv6\n"
                       "skipped set net.ipv6.conf.eth1.hop_limit down\n"
                       "drop-in written\n"
                       "done\n")
        << "wlan0 had no IPv6 to take off";
}

TEST_F(SystemApplier, ASettingTheKernelRefusesIsReportedAndKeptOutOfTheDropIn)
{
    // This kernel has no tcp_retries2 file.
    EXPECT_EQ(run("set net.ipv4.tcp_sack 0\nset net.ipv4.tcp_retries2 8\n"),
              "set net.ipv4.tcp_sack 0 was 1\n"
              "refused set net.ipv4.tcp_retries2 kernel " + std::to_string(ENOENT) + "\n"
              "drop-in written\n"
              "done\n");
    EXPECT_EQ(dropIn(), "# Written by qelvor-apply for the Swiftane tuner; \"qelvor --restore\" removes it.\n"
                        "net.ipv4.tcp_sack = 0\n");
}

TEST(LinkDump, ReadsNamesFlagsAndMtuBoundsFromACapturedDump)
{
    const QByteArray bytes = testing_support::sample(QStringLiteral("netlink/ns-link.bin"));
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::vector<apply::Link> links = apply::parseLinkDump(data, std::size_t(bytes.size()));
    std::vector<std::string> names;
    for (const apply::Link &l : links)
        names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"lo", "ifb7", "ifb8", "vethB", "vethA"}));
    ASSERT_EQ(links.size(), 5u);
    EXPECT_TRUE(links[0].flags & IFF_LOOPBACK);
    EXPECT_EQ(links[2].mtu, 9000);
    EXPECT_TRUE(links[2].flags & IFF_UP);
    EXPECT_FALSE(links[3].flags & IFF_UP);
    EXPECT_EQ(links[3].minMtu, 68);
    EXPECT_EQ(links[3].maxMtu, 65535);
    EXPECT_EQ(links[4].index, 5);

    // Cut anywhere, the dump gives the whole links before the cut and reads nothing beyond it.
    for (std::size_t cut = 0; cut < std::size_t(bytes.size()); cut += 7)
        EXPECT_LE(apply::parseLinkDump(data, cut).size(), links.size());
}

} // namespace
