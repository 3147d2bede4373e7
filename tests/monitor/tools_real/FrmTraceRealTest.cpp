#include "monitor/tools/FrmTrace.h"
#include "tests/support/Ipv4.h"

#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/names/LinuxNameService.h"
#include "tests/monitor/tools_real/TableResolver.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>

using testing_support::waitUntil;

namespace {

using testing_support::addr;
using testing_support::ip;

// The trace window in the client namespace of the routed topology (router 2 never sends
// time-exceeded), on the real echo service. Host names come from a table: the hops' addresses
// are known to no resolver of this machine, and asking one would send queries.
class FrmTraceReal : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        m_topology = std::make_unique<netns::Topology>("2");
        ASSERT_TRUE(m_topology->ok()) << "scripts/netns-topology.sh up failed";
        m_echo = std::make_unique<platform::LinuxEchoService>();
        {
            netns::Enter in(m_topology->client());
            ASSERT_TRUE(in.ok());
            const platform::Status opened = m_echo->open();
            ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
        }
        table.addReverse(ip("198.18.0.2"), QStringLiteral("r1.trace.test"));
        table.addReverse(ip("198.18.3.2"), QStringLiteral("target.trace.test"));
        table.addReverse(addr("2001:db8::2"), QStringLiteral("r1.trace.test"));
        table.addReverse(addr("2001:db8:0:3::2"), QStringLiteral("target.trace.test"));
        // A name with only an IPv6 address, as some hosts have.
        table.addForward("six.trace.test", {addr("2001:db8:0:3::2")});
        m_names = std::make_unique<platform::LinuxNameService>(std::chrono::seconds(10), table.resolver());
        window = std::make_unique<tools::FrmTrace>(*m_echo, *m_names);
        window->show();
    }

    // Traces `host` and waits until the trace (and its resolve step, when checked) is over.
    bool trace(const char *host)
    {
        window->Host->setText(QString::fromLatin1(host));
        if (!waitUntil([this] { return window->TraceRT2->isEnabled(); }))
            return false;
        QTest::mouseClick(window->TraceRT2, Qt::LeftButton);
        return window->layer().running()
               && waitUntil([this] { return !window->layer().running() && !window->resolving(); }, 20000);
    }

    // Declared before the window, so the window (which holds references to them) goes first.
    TableResolver table;
    std::unique_ptr<netns::Topology> m_topology;
    std::unique_ptr<platform::LinuxEchoService> m_echo;
    std::unique_ptr<platform::LinuxNameService> m_names;
    std::unique_ptr<tools::FrmTrace> window;
};

} // namespace

TEST_F(FrmTraceReal, ListsEveryHopInOrderThenResolvesThem)
{
    window->Check1->setChecked(false);
    ASSERT_TRUE(trace("198.18.3.2"));
    EXPECT_EQ(window->IP->text(), "198.18.3.2");
    EXPECT_EQ(window->Label1->text(), "Trace Route has Completed");
    const QList<tools::HopRow> traced = window->rows();
    const QList<tools::HopRow> expected = {{" # 01", "198.18.0.2", ""},
                                           {" # 02", "Requested Timed Out", ""},
                                           {" # 03", "198.18.2.2", ""},
                                           {" # 04", "198.18.3.2", ""}};
    ASSERT_EQ(traced.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(traced[i].hop, expected[i].hop) << "row " << i;
        EXPECT_EQ(traced[i].ip, expected[i].ip) << "row " << i;
    }

    window->ListView1->setCurrentItem(nullptr);   // resolve from the first row
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->resolving(); }, 15000));
    EXPECT_EQ(window->Label1->text(), "Resolving IP To Host Is Complete.");
    const QStringList hosts = {"r1.trace.test", "Unable To Resolve", "Unable To Resolve", "target.trace.test"};
    for (int i = 0; i < hosts.size(); ++i)
        EXPECT_EQ(window->rows()[i].host, hosts[i]) << "row " << i;
    // The silent hop has no address to look up; the rest are asked once each, in order.
    EXPECT_EQ(table.reverseAsked(), (QList<platform::IpAddress>{ip("198.18.0.2"), ip("198.18.2.2"), ip("198.18.3.2")}));
    EXPECT_TRUE(table.forwardAsked().isEmpty()) << "a dotted host needs no lookup";
}

TEST_F(FrmTraceReal, UnreachableDestinationEndsTheTraceWithItsMessage)
{
    // r3 answers the third probe: an "unreachable" route, or no route at all.
    const struct {
        const char *host;
        const char *message;
    } cases[] = {{"198.18.9.1", "Destination Host Not Reachable"}, {"198.18.10.1", "Destination Unreahable"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(trace(c.host)) << c.host;
        const QList<tools::HopRow> traced = window->rows();
        ASSERT_EQ(traced.size(), 3) << c.host;
        EXPECT_EQ(traced[0].hop, " # 01");
        EXPECT_EQ(traced[0].ip, "198.18.0.2");
        EXPECT_EQ(traced[1].ip, "Requested Timed Out");
        EXPECT_EQ(traced[2].hop, c.message) << c.host;
        EXPECT_EQ(traced[2].ip, "");
        // The resolve step that follows by default names what it can.
        EXPECT_EQ(traced[0].host, "r1.trace.test");
        EXPECT_EQ(traced[2].host, "Unable To Resolve");
        EXPECT_NE(window->Label1->text(), "Trace Route has Completed") << c.host;
    }
}

TEST_F(FrmTraceReal, AnIpv6HostIsTracedHopByHopWithTheSameRows)
{
    // The resolve step that follows by default names the hops (and takes the progress label).
    ASSERT_TRUE(trace("six.trace.test"));
    EXPECT_EQ(window->IP->text(), "2001:db8:0:3::2");
    EXPECT_EQ(window->Label1->text(), "Resolving IP To Host Is Complete.");
    const QList<tools::HopRow> expected = {{" # 01", "2001:db8::2", "r1.trace.test"},
                                           {" # 02", "Requested Timed Out", "Unable To Resolve"},
                                           {" # 03", "2001:db8:0:2::2", "Unable To Resolve"},
                                           {" # 04", "2001:db8:0:3::2", "target.trace.test"}};
    const QList<tools::HopRow> traced = window->rows();
    ASSERT_EQ(traced.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(traced[i].hop, expected[i].hop) << "row " << i;
        EXPECT_EQ(traced[i].ip, expected[i].ip) << "row " << i;
        EXPECT_EQ(traced[i].host, expected[i].host) << "row " << i;
    }

    // r3 has no route for this one: the trace ends there with the message of no route.
    ASSERT_TRUE(trace("2001:db8:9::1"));
    const QList<tools::HopRow> unreachable = window->rows();
    ASSERT_EQ(unreachable.size(), 3);
    EXPECT_EQ(unreachable[0].ip, "2001:db8::2");
    EXPECT_EQ(unreachable[2].hop, "Destination Unreahable");
}
