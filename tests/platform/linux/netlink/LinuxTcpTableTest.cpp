#include "platform/linux/netlink/LinuxTcpTable.h"

#include "tests/platform/linux/LoopbackConnection.h"
#include "tests/support/Ipv4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace {

using platform::TcpRow;
using testing_support::ip;

std::vector<TcpRow> sorted(std::vector<TcpRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const TcpRow &a, const TcpRow &b) {
        return std::tie(a.localPort, a.remotePort, a.state) < std::tie(b.localPort, b.remotePort, b.state);
    });
    return rows;
}

// In a namespace of its own: a listener on 127.0.0.1:8080 and one connection to it from port
// 40001. Both ways of reading the table give exactly those three rows, and the table answers
// from /proc when the dump is refused.
TEST(LinuxTcpTable, ShowsExactlyTheNamespacesListenerAndConnectedPair)
{
    SKIP_UNLESS_ROOT();
    netns::ConnectionInNamespace connection(8080, 40001);
    ASSERT_TRUE(connection.ok());

    const std::uint32_t lo = ip("127.0.0.1");
    const std::vector<TcpRow> expected = sorted({{platform::TcpListen, lo, 8080, 0, 0},
                                                 {platform::TcpEstablished, lo, 8080, lo, 40001},
                                                 {platform::TcpEstablished, lo, 40001, lo, 8080}});

    const std::pair<const char *, platform::LinuxTcpTable::Reader> readers[] = {
        {"sock_diag", &platform::LinuxTcpTable::readSockDiag},
        {"/proc", &platform::LinuxTcpTable::readProcFiles}};
    for (const auto &[name, read] : readers) {
        auto rows = read();
        ASSERT_TRUE(rows.ok()) << name << ": " << rows.error().message.toStdString();
        EXPECT_EQ(sorted(*rows), expected) << name;
    }

    platform::LinuxTcpTable table;
    ASSERT_TRUE(table.read().ok());
    EXPECT_EQ(table.lastSource(), platform::LinuxTcpTable::Source::SockDiag);

    platform::LinuxTcpTable refused([]() -> platform::Result<std::vector<TcpRow>> {
        return platform::Error{EPERM, QStringLiteral("refused")};
    });
    auto rows = refused.read();
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(refused.lastSource(), platform::LinuxTcpTable::Source::ProcFiles);
    EXPECT_EQ(sorted(*rows), expected);
}

} // namespace
