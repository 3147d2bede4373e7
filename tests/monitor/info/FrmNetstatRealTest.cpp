#include "monitor/info/FrmNetstat.h"

#include "platform/linux/netlink/LinuxTcpTable.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/platform/linux/LoopbackConnection.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The window on the real table, from a namespace holding a listener and one connection: exactly
// those three rows, named from the name service. The table is read on a thread the window starts,
// which must see the namespace of the window's thread, not the process's.
TEST(FrmNetstatReal, ListsExactlyTheNamespacesConnections)
{
    SKIP_UNLESS_ROOT();
    netns::ConnectionInNamespace connection(8080, 40001);
    ASSERT_TRUE(connection.ok());

    platform::LinuxTcpTable table;
    fakes::FakeNameService names;
    names.addReverse(testing_support::ip("127.0.0.1"), "localhost");
    info::FrmNetstat window(table, names);
    window.Command1->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !window.loading(); }));

    QStringList rows;
    for (int i = 0; i < window.model().rowCount(); ++i) {
        const info::NetstatRow r = window.model().row(i);
        rows << QStringList{r.localIp, r.localComputer, r.localPort, r.remoteIp, r.remoteComputer, r.remotePort, r.status}
                    .join(' ');
    }
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"127.0.0.1 localhost 40001 127.0.0.1 localhost 8080 ESTAB",
                                 "127.0.0.1 localhost 8080 0.0.0.0  0 LISTEN",
                                 "127.0.0.1 localhost 8080 127.0.0.1 localhost 40001 ESTAB"}));
}

} // namespace
