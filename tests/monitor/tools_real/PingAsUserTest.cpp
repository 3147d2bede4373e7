// Ping as a normal user (uid 65534, no capabilities), in a namespace of the test's own whose
// ping_group_range allows or refuses unprivileged ICMP sockets, with the program in a folder
// that holds the probe helper with its capability, without it, or not at all.
#include "tests/platform/linux/Netns.h"
#include "tests/support/AsNormalUser.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

enum class Helper { Absent, WithoutCapability, WithCapability };

struct Case {
    const char *name;
    const char *pingGroups;   // the namespace's net.ipv4.ping_group_range
    Helper helper;
    const char *kind;         // the way the echoes went, as ping_check prints it
    const char *shown;        // in the status box; %1 is the helper's path
};

const Case kCases[] = {
    {"DatagramSocketAllowed", "0 2147483647", Helper::Absent, "datagram", " Reply from 127.0.0.1: Bytes = 32 RTT = "},
    {"RefusedSoTheHelperPings", "1 0", Helper::WithCapability, "helper", " Reply from 127.0.0.1: Bytes = 32 RTT = "},
    {"RefusedAndNoHelper", "1 0", Helper::Absent, "none",
     "the probe helper %1 is missing. To fix it, install the suite as root (sudo make install"},
    // The helper starts in the background: its failure comes with the first answer.
    {"RefusedAndHelperWithoutCapability", "1 0", Helper::WithoutCapability, "helper",
     "To fix it, give the probe helper its capability: sudo setcap cap_net_raw+ep %1;"},
};

class PingAsUser : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(PingAsUser, PingsOrNamesTheFix)
{
    SKIP_UNLESS_ROOT();
    const Case &c = GetParam();
    // A program folder the user may read: the programs and the helper, as an install lays them.
    testing_support::NormalUserFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString program = folder.copy(QStringLiteral(BIN_DIR "/ping_check"));
    ASSERT_FALSE(program.isEmpty());
    const QString helper = folder.path(QStringLiteral("echoprobe"));
    if (c.helper != Helper::Absent) {
        ASSERT_EQ(folder.copy(QStringLiteral(BIN_DIR "/echoprobe")), helper);
    }
    if (c.helper == Helper::WithCapability) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("cap_net_raw+ep"), helper}), 0);
    }

    netns::Loopback ns(c.pingGroups);
    ASSERT_TRUE(ns.ok());
    const auto pinged = testing_support::runAsNormalUser(ns.name(), program, {QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(pinged);
    const QString out = *pinged;

    EXPECT_TRUE(out.startsWith(QStringLiteral("kind %1\n").arg(QLatin1String(c.kind)))) << out.toStdString();
    const QString shown = QString::fromLatin1(c.shown).replace(QStringLiteral("%1"), helper);
    if (!QString::fromLatin1(c.shown).startsWith(QStringLiteral(" Reply"))) {
        EXPECT_TRUE(out.contains(shown)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("net.ipv4.ping_group_range"))) << out.toStdString();
    } else {
        EXPECT_EQ(out.count(shown), 2) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral(" Average Speed: "))) << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PingAsUser, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });
