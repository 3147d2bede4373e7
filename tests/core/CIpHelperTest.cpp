#include "core/CIpHelper.h"
#include "tests/fakes/FakeInterfaceTable.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>

using fakes::makeRow;

namespace {

class CIpHelperTest : public ::testing::Test {
protected:
    fakes::FakeInterfaceTable table;
    CIpHelper reader{table};
};

TEST_F(CIpHelperTest, TotalsAreZeroBeforeTheFirstRead)
{
    table.setRows({makeRow(1, "eth0", 10, 20)});
    EXPECT_EQ(reader.BytesReceived(), 0);
    EXPECT_EQ(reader.BytesSent(), 0);
    EXPECT_EQ(table.reads, 0);
}

TEST_F(CIpHelperTest, SumsEveryInterfaceIn64Bits)
{
    // Counters far past 2^32: a 32-bit sum would wrap or drop rows.
    const std::uint64_t big = 6'000'000'000ULL;
    table.setRows({makeRow(1, "lo", 100, 200, platform::IfTypeLoopback), makeRow(2, "eth0", big, big * 2),
                   makeRow(3, "wlan0", 4294967295ULL, 1)});
    auto list = reader.Interfaces();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(reader.BytesReceived(), std::int64_t(100 + big + 4294967295ULL));
    EXPECT_EQ(reader.BytesSent(), std::int64_t(200 + big * 2 + 1));
    EXPECT_EQ(list->Item(3)->OctetsReceived, 4294967295LL) << "no 32-bit sign flip";
    EXPECT_EQ(list->Item(1)->InterfaceName, QStringLiteral("lo"));
}

TEST_F(CIpHelperTest, ATotalThatWouldOverflowSkipsThatRowOnly)
{
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    table.setRows({makeRow(1, "a", max - 5), makeRow(2, "b", 10), makeRow(3, "c", 5)});
    auto list = reader.Interfaces();
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(reader.BytesReceived(), std::int64_t(max));
}

TEST_F(CIpHelperTest, FailedOrEmptyReadGivesEmptyCollectionAndZeroTotals)
{
    table.setRows({makeRow(1, "eth0", 10, 20)});
    reader.Interfaces();
    ASSERT_EQ(reader.BytesReceived(), 10);

    table.fail();
    EXPECT_EQ(reader.Interfaces()->Count(), 0);
    EXPECT_FALSE(reader.lastReadOk());
    EXPECT_EQ(reader.BytesReceived(), 0);

    table.setRows({});
    EXPECT_EQ(reader.Interfaces()->Count(), 0);
    EXPECT_TRUE(reader.lastReadOk());
    EXPECT_EQ(reader.BytesSent(), 0);
}

TEST_F(CIpHelperTest, EachReadIsANewSnapshotThatLaterReadsLeaveAlone)
{
    table.setRows({makeRow(1, "eth0", 10, 20)});
    auto first = reader.Interfaces();
    table.setRows({makeRow(1, "eth0", 99, 20), makeRow(2, "eth1")});
    auto second = reader.Interfaces();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Count(), 1);
    EXPECT_EQ(first->Item(1)->OctetsReceived, 10);
    EXPECT_EQ(second->Item(1)->OctetsReceived, 99);
    EXPECT_EQ(table.reads, 2);
}

TEST_F(CIpHelperTest, RecordCarriesEveryFieldOfTheRow)
{
    platform::InterfaceRow row = makeRow(7, "enp0s3", 1, 2);
    row.description = QStringLiteral("uplink");
    row.physicalAddress = QByteArray::fromHex("000c291a05ff");
    row.mtu = 9000;
    row.speedBitsPerSecond = 10'000'000'000ULL;
    row.adminStatus = platform::AdminDown;
    row.operStatus = platform::OperDisconnected;
    row.inUnicastPackets = 3;
    row.outErrors = 4;
    row.outQueueLength = 5;
    table.setRows({row});
    const auto r = reader.Interfaces()->Item(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->InterfaceIndex, 7);
    EXPECT_EQ(r->InterfaceDescription, QStringLiteral("uplink"));
    EXPECT_EQ(r->AdapterAddress, QStringLiteral("00-0C-29-1A-05-FF"));
    EXPECT_EQ(r->MaximumTransmissionUnit, 9000);
    EXPECT_EQ(r->Speed, 10'000'000'000LL);
    EXPECT_EQ(r->AdminStatus, 2);
    EXPECT_EQ(r->OperationalStatus, 2);
    EXPECT_EQ(r->UnicastPacketsReceived, 3);
    EXPECT_EQ(r->OutgoingErrors, 4);
    EXPECT_EQ(r->OutputQueueLength, 5);
}

TEST(CIpHelperAddress, RendersAtMostEightBytes)
{
    EXPECT_EQ(CIpHelper::renderAddress({}), QString());
    EXPECT_EQ(CIpHelper::renderAddress(QByteArray::fromHex("0102030405060708090a")),
              QStringLiteral("01-02-03-04-05-06-07-08"));
}

TEST(CInterfacesTest, PositionsAreOneBasedAndOutOfRangeGivesNothing)
{
    CInterfaces list;
    auto rec = std::make_shared<CInterface>();
    rec->InterfaceName = "a";
    list.Add(rec);
    EXPECT_EQ(rec, nullptr) << "Add releases the caller's variable";
    EXPECT_EQ(list.Item(1)->InterfaceName, QStringLiteral("a"));
    EXPECT_EQ(list.Item(0), nullptr);
    EXPECT_EQ(list.Item(2), nullptr);
    EXPECT_FALSE(list.Remove(2));
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(list.Count(), 0);
}

} // namespace

// Watching link changes: the table hears of news from the event loop, once until its next read.
TEST(CIpHelperLinkChanges, TheTableHearsOfAChangeOnceUntilTheReadThatTakesIt)
{
    fakes::FakeInterfaceTable table;
    table.setRows({makeRow(1, "eth0")});
    CIpHelper reader(table);
    reader.watchLinkChanges();
    reader.Interfaces();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    };
    settle();
    EXPECT_EQ(table.pendingCalls, 0) << "no news yet";

    ASSERT_EQ(::write(table.linkChangeWriter(), "x", 1), 1);
    settle();
    EXPECT_EQ(table.pendingCalls, 1);
    settle();
    EXPECT_EQ(table.pendingCalls, 1) << "still unread, but told once";

    reader.Interfaces(); // takes the news
    ASSERT_EQ(::write(table.linkChangeWriter(), "y", 1), 1);
    settle();
    EXPECT_EQ(table.pendingCalls, 2) << "news after the read is heard again";
}
