// The port listener as a normal user (uid 65534, no capabilities) in a namespace of the test's
// own, with the namespace's first unprivileged port set by the test.
#include "tests/platform/linux/Netns.h"
#include "tests/support/AsNormalUser.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    int unprivilegedStart; // the namespace's net.ipv4.ip_unprivileged_port_start
    const char *port;
    const char *shown;     // what the program prints: whether it listens, then the log
};

const Case kCases[] = {
    {"DefaultStartRefusesPort139WithTheHintOnce", 1024, "139",
     "listening 0\nError: 10013\n   Permission denied: ports below 1024 need root or the CAP_NET_BIND_SERVICE "
     "capability\n"},
    {"TheHintNamesTheNamespacesOwnStart", 2000, "1500",
     "listening 0\nError: 10013\n   Permission denied: ports below 2000 need root or the CAP_NET_BIND_SERVICE "
     "capability\n"},
    {"APortFromTheStartOnIsFree", 100, "139", "listening 1\n\n"},
};

class ListenAsUser : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(ListenAsUser, SaysOnceWhatAPortBelowTheStartNeeds)
{
    SKIP_UNLESS_ROOT();
    const Case &c = GetParam();
    testing_support::NormalUserFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString program = folder.copy(QStringLiteral(BIN_DIR "/listen_check"));
    ASSERT_FALSE(program.isEmpty());

    netns::Loopback ns;
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(netns::run("ip netns exec " + ns.name() + " sysctl -qw net.ipv4.ip_unprivileged_port_start="
                           + std::to_string(c.unprivilegedStart)));
    const auto shown = testing_support::runAsNormalUser(ns.name(), program, {QString::fromLatin1(c.port)});
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenAsUser, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });
