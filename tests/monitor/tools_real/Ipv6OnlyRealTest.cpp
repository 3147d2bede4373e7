// Tried as a new user would on a host that speaks only IPv6: a namespace whose loopback has ::1
// and no IPv4 address at all, and a name that (as in a hosts file) has only that address. Every
// tool window works with the name on the real services; the names come from a stand-in resolver,
// so no query leaves the machine.
#include "monitor/tools/FrmPing.h"
#include "monitor/tools/FrmPortListen.h"
#include "monitor/tools/FrmPortScanner.h"
#include "monitor/tools/FrmResolve.h"
#include "monitor/tools/FrmTrace.h"

#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/names/LinuxNameService.h"
#include "platform/linux/sockets/LinuxSocketService.h"
#include "tests/monitor/tools_real/PlainSocket.h"
#include "tests/monitor/tools_real/TableResolver.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using testing_support::addr;
using testing_support::waitUntil;

namespace {

class Ipv6Only : public netns::InLoopbackTest {
protected:
    void SetUp() override
    {
        InLoopbackTest::SetUp();
        if (!inside())
            return;
        ASSERT_TRUE(netns::run("ip -n " + m_namespace->name() + " addr del 127.0.0.1/8 dev lo"));
        table.addForward("six.test", {addr("::1")});
        table.addReverse(addr("::1"), QStringLiteral("six.test"));
        names = std::make_unique<platform::LinuxNameService>(std::chrono::seconds(10), table.resolver());
        echo = std::make_unique<platform::LinuxEchoService>();
        ASSERT_TRUE(echo->open().ok());
        sockets = std::make_unique<platform::LinuxSocketService>();
    }
    void TearDown() override
    {
        windows.clear();
        sockets.reset();
        echo.reset();
        names.reset();
        InLoopbackTest::TearDown();
    }
    template <typename W, typename... A>
    W *open(A &...services)
    {
        auto *w = new W(services...);
        windows.emplace_back(w);
        w->show();
        return w;
    }

    TableResolver table;
    std::unique_ptr<platform::LinuxNameService> names;
    std::unique_ptr<platform::LinuxEchoService> echo;
    std::unique_ptr<platform::LinuxSocketService> sockets;
    std::vector<std::unique_ptr<QWidget>> windows;
};

} // namespace

TEST_F(Ipv6Only, EveryToolWindowWorksWithANameThatHasOnlyAnIpv6Address)
{
    auto *ping = open<tools::FrmPing>(*echo, *names);
    ping->Host->setText("six.test");
    QTest::mouseClick(ping->cmdPing, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !ping->layer().running(); }, 15000));
    EXPECT_TRUE(ping->txtStatus->toPlainText().startsWith(" Reply from ::1: Bytes = 32 RTT = "))
        << ping->txtStatus->toPlainText().toStdString();
    EXPECT_EQ(ping->txtStatus->toPlainText().count(" Reply from ::1: "), 4);

    auto *trace = open<tools::FrmTrace>(*echo, *names);
    trace->Host->setText("six.test");
    ASSERT_TRUE(waitUntil([&] { return trace->TraceRT2->isEnabled(); }));
    QTest::mouseClick(trace->TraceRT2, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !trace->layer().running() && !trace->resolving(); }, 15000));
    EXPECT_EQ(trace->IP->text(), "::1");
    ASSERT_EQ(trace->rows().size(), 1);
    EXPECT_EQ(trace->rows()[0].ip, "::1");
    EXPECT_EQ(trace->rows()[0].host, "six.test");

    auto *resolve = open<tools::FrmResolve>(*names);
    resolve->Text1->setText("six.test");
    QTest::keyClick(resolve->Text1, Qt::Key_Return);
    resolve->Text3->setText("::1");
    QTest::keyClick(resolve->Text3, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !resolve->busy(); }));
    EXPECT_EQ(resolve->Text2->text(), "::1");
    EXPECT_EQ(resolve->Text4->text(), "six.test");

    Plain server(SOCK_STREAM, AF_INET6);
    ASSERT_TRUE(server.listenOn(2222));
    auto *scanner = open<tools::FrmPortScanner>(*sockets, *names);
    scanner->txtIP->setText("six.test");
    scanner->txtLowerBound->setText("2200");
    scanner->txtUpperBound->setText("2300");
    scanner->txtMaxConnections->setText("25");
    QTest::mouseClick(scanner->cmdScan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !scanner->scanning(); }, 15000));
    ASSERT_EQ(scanner->lstOpenPorts->count(), 1);
    EXPECT_EQ(scanner->lstOpenPorts->item(0)->text(), "Port: 02222");

    auto *listener = open<tools::FrmPortListen>(*sockets, *names);
    listener->port3->setText("2223");
    QTest::mouseClick(listener->cmdConnect, Qt::LeftButton);
    ASSERT_FALSE(listener->cmdConnect->isEnabled()) << listener->txtStatus->toPlainText().toStdString();
    Plain client(SOCK_STREAM, AF_INET6);
    ASSERT_TRUE(client.connectTo(2223));
    ASSERT_TRUE(waitUntil([&] {
        listener->flushLog();
        return listener->txtStatus->toPlainText().contains("Connection - ");
    }));
}
