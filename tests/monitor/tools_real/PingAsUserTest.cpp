// Ping as a normal user (uid 65534, no capabilities), in a namespace of the test's own whose
// ping_group_range allows or refuses unprivileged ICMP sockets, with the program in a folder
// that holds the probe helper with its capability, without it, or not at all.
#include "tests/platform/linux/Netns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

bool copyProgram(const QString &from, const QString &to)
{
    return QFile::copy(from, to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

} // namespace

TEST_P(PingAsUser, PingsOrNamesTheFix)
{
    SKIP_UNLESS_ROOT();
    const Case &c = GetParam();
    // A program folder the user may read: the programs and the helper, as an install lays them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                      | QFile::ExeGroup));
    const QString program = dir.filePath(QStringLiteral("ping_check"));
    const QString helper = dir.filePath(QStringLiteral("echoprobe"));
    ASSERT_TRUE(copyProgram(QStringLiteral(BIN_DIR "/ping_check"), program));
    if (c.helper != Helper::Absent) {
        ASSERT_TRUE(copyProgram(QStringLiteral(BIN_DIR "/echoprobe"), helper));
    }
    if (c.helper == Helper::WithCapability) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("cap_net_raw+ep"), helper}), 0);
    }

    netns::Loopback ns(c.pingGroups);
    ASSERT_TRUE(ns.ok());
    QProcess ping;
    ping.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ping.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), QString::fromStdString(ns.name()),
                                      QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                      QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), program,
                                      QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(ping.waitForFinished(15000));
    const QString out = QString::fromLocal8Bit(ping.readAllStandardOutput());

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
