#include "monitor/info/FrmStats.h"
#include "platform/linux/kernel/SnmpParser.h"
#include "tests/fakes/FakeProtocolStatistics.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Samples.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

using info::FrmStats;

namespace {

QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

void mark(QTreeWidget *list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setText(1, QStringLiteral("x"));
}

// The counters of the old-kernel sample: a distinct value in every field, some above 2^31.
fakes::FakeProtocolStatistics *fromSample(fakes::FakeProtocolStatistics &fake)
{
    const auto counters = platform::parseSnmp(testing_support::sample(QStringLiteral("snmp/old-kernel.snmp")));
    EXPECT_TRUE(counters.ok());
    const platform::SockstatCounts sockets{7, 3, 9};
    fake.tcpStats = platform::tcpFromSnmp(*counters, sockets);
    fake.ipStats = platform::ipFromSnmp(*counters);
    fake.ipStats.numIf = 4;
    fake.ipStats.numAddr = 5;
    fake.ipStats.numRoutes = 6;
    fake.udpStats = platform::udpFromSnmp(*counters, sockets);
    fake.icmpStats = platform::icmpFromSnmp(*counters);
    return &fake;
}

class FrmStatsTest : public ::testing::Test {
protected:
    FrmStatsTest() { fromSample(fake); }
    std::unique_ptr<FrmStats> open()
    {
        auto w = std::make_unique<FrmStats>(fake);
        for (QTimer *t : {&w->Timer1, &w->Timer2, &w->Timer3, &w->Timer4, &w->Timer5})
            t->stop(); // the test runs the refreshes itself
        return w;
    }
    fakes::FakeProtocolStatistics fake;
};

TEST_F(FrmStatsTest, LoadFillsTheFiveTablesWithTrueCounterValues)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Stats"));
    const QStringList captions{"TCP Statistics", "IP Statistics", "UDP Statistics", "ICMP Statistics (IN)",
                               "ICMP Statistics (OUT)"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->frames[std::size_t(i)]->Caption(), captions[i]);
    EXPECT_EQ(w->ListView1->headerItem()->text(0), QStringLiteral("Parameter"));
    EXPECT_EQ(w->ListView1->headerItem()->text(1), QStringLiteral("Value"));

    EXPECT_EQ(column(w->ListView1, 1),
              (QStringList{"1", "200", "120000", "-1", "105", "106", "107", "108", "109", "3000000000", "4294967295",
                           "112", "113", "114", "10"}));
    EXPECT_EQ(column(w->ListView2, 1),
              (QStringList{"1", "64", "5000000123", "204", "205", "206", "207", "208", "209", "2147483648", "0", "211",
                           "212", "213", "214", "215", "216", "217", "218", "219", "4", "5", "6"}));
    EXPECT_EQ(column(w->ListView3, 1), (QStringList{"501", "502", "503", "504", "9"}));
    EXPECT_EQ(column(w->ListView4, 1), (QStringList{"301", "302", "303", "304", "305", "306", "307", "308", "309",
                                                    "310", "311", "312", "313"}));
    EXPECT_EQ(column(w->ListView5, 1), (QStringList{"401", "402", "403", "404", "405", "406", "407", "408", "409",
                                                    "410", "411", "412", "413"}));

    // The texts as the program has always shown them, odd spellings kept.
    const QStringList tcp = column(w->ListView1, 0);
    EXPECT_EQ(tcp.at(7), QStringLiteral("Establised connections reset"));
    EXPECT_EQ(tcp.at(10), QStringLiteral("Segment sent"));
    EXPECT_EQ(tcp.at(14), QStringLiteral("Cumulative connections"));
    const QStringList ip = column(w->ListView2, 0);
    EXPECT_EQ(ip.at(0), QStringLiteral("IP forwarding enabled or disabled"));
    EXPECT_EQ(ip.at(10), QStringLiteral("outgoing datagrams discarded"));
    EXPECT_EQ(ip.at(13), QStringLiteral("datagrams for which all frags didn't arrive"));
    EXPECT_EQ(ip.at(22), QStringLiteral("number of routes in routing table"));
    EXPECT_EQ(column(w->ListView3, 0).at(4), QStringLiteral("number of entries in UDP listener table"));
    EXPECT_EQ(column(w->ListView4, 0), column(w->ListView5, 0));
    EXPECT_EQ(column(w->ListView4, 0).at(12), QStringLiteral("address mask replies"));
}

TEST_F(FrmStatsTest, RefreshRewritesOnlyTheCellsWhoseCounterChanged)
{
    fake.udpStats = {0, 12, 0, 40, 0};
    auto w = open();
    QSignalSpy writes(w->ListView3->model(), &QAbstractItemModel::dataChanged);

    // The first refresh compares with zero: the non-zero counters are rewritten, the zero ones not.
    mark(w->ListView3);
    writes.clear();
    w->RefreshUdpStats();
    EXPECT_EQ(column(w->ListView3, 1), (QStringList{"x", "12", "x", "40", "x"}));
    EXPECT_EQ(writes.size(), 2);

    mark(w->ListView3);
    writes.clear();
    fake.udpStats.outDatagrams = 41;
    fake.udpStats.numAddrs = 2;
    w->RefreshUdpStats();
    EXPECT_EQ(column(w->ListView3, 1), (QStringList{"x", "x", "x", "41", "2"}));
    EXPECT_EQ(writes.size(), 2);

    writes.clear();
    w->RefreshUdpStats();
    EXPECT_EQ(writes.size(), 0) << "nothing changed, nothing written";
}

TEST_F(FrmStatsTest, EachIcmpTableShowsItsOwnDirection)
{
    auto w = open();
    w->RefreshIcmpInStats();
    w->RefreshIcmpOutStats();
    mark(w->ListView4);
    mark(w->ListView5);
    fake.icmpStats.in.echos = 1308;     // row 8
    fake.icmpStats.out.echoReps = 1409; // row 9
    w->RefreshIcmpInStats();
    w->RefreshIcmpOutStats();
    EXPECT_EQ(column(w->ListView4, 1), (QStringList{"x", "x", "x", "x", "x", "x", "x", "1308", "x", "x", "x", "x", "x"}));
    EXPECT_EQ(column(w->ListView5, 1), (QStringList{"x", "x", "x", "x", "x", "x", "x", "x", "1409", "x", "x", "x", "x"}));
}

TEST_F(FrmStatsTest, AFailedReadingChangesNothingAndSaysNothing)
{
    fake.failing = true;
    auto w = open();
    EXPECT_EQ(column(w->ListView1, 1), QStringList(15, QString()));
    EXPECT_EQ(column(w->ListView1, 0).size(), 15) << "the rows are there all the same";
    w->RefreshTcpStats();
    EXPECT_EQ(column(w->ListView1, 1), QStringList(15, QString()));

    // The first good reading writes every cell, counters that are still zero too.
    fake.failing = false;
    fake.tcpStats.outRsts = 0;
    fake.ipStats.numRoutes = 0;
    fake.udpStats.noPorts = 0;
    fake.icmpStats.in.addrMasks = 0;
    fake.icmpStats.out.srcQuenchs = 0;
    w->RefreshTcpStats();
    w->RefreshIpStats();
    w->RefreshUdpStats();
    w->RefreshIcmpInStats();
    w->RefreshIcmpOutStats();
    EXPECT_EQ(column(w->ListView1, 1).at(9), QStringLiteral("3000000000"));
    EXPECT_EQ(column(w->ListView1, 1).at(3), QStringLiteral("-1"));
    EXPECT_EQ(column(w->ListView1, 1).at(13), QStringLiteral("0"));
    EXPECT_EQ(column(w->ListView2, 1).at(22), QStringLiteral("0"));
    EXPECT_EQ(column(w->ListView3, 1).at(1), QStringLiteral("0"));
    EXPECT_EQ(column(w->ListView4, 1).at(11), QStringLiteral("0"));
    EXPECT_EQ(column(w->ListView5, 1).at(5), QStringLiteral("0"));
    for (QTreeWidget *list : {w->ListView1, w->ListView2, w->ListView3, w->ListView4, w->ListView5})
        EXPECT_FALSE(column(list, 1).contains(QString())) << list->objectName().toStdString();

    // From then on only changes are written.
    mark(w->ListView1);
    w->RefreshTcpStats();
    EXPECT_EQ(column(w->ListView1, 1), QStringList(15, QStringLiteral("x")));
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox *>(top), nullptr);
}

TEST_F(FrmStatsTest, TimersRefreshEveryTableFourTimesASecond)
{
    FrmStats w(fake);
    for (QTimer *t : {&w.Timer1, &w.Timer2, &w.Timer3, &w.Timer4, &w.Timer5}) {
        EXPECT_TRUE(t->isActive());
        EXPECT_EQ(t->interval(), 250);
    }
    fake.tcpStats.inSegs = 7;
    fake.ipStats.numRoutes = 8;
    fake.udpStats.inDatagrams = 9;
    fake.icmpStats.in.msgs = 10;
    fake.icmpStats.out.msgs = 11;
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return w.ListView1->topLevelItem(9)->text(1) == "7" && w.ListView2->topLevelItem(22)->text(1) == "8" &&
               w.ListView3->topLevelItem(0)->text(1) == "9" && w.ListView4->topLevelItem(0)->text(1) == "10" &&
               w.ListView5->topLevelItem(0)->text(1) == "11";
    }));
}

TEST_F(FrmStatsTest, ResizeShrinksTheFramesAndListsByTheDesignFormulas)
{
    auto w = open();
    w->show();
    w->resize(800, 400); // client 12000 x 6000 twips
    QCoreApplication::sendPostedEvents();
    // Outer frame: height 6000 - 100; frames (5900 / 2) - 275 = 2675; lists 2675 - 350 = 2325;
    // lower frames and the note at 2675 + 350 = 3025; the picture 1000 below; "Close" at 6000 - 650.
    EXPECT_EQ(w->Frame6->geometry(), QRect((12000 - 11655) / 2 / 15, 0, 11655 / 15, 5900 / 15));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(w->frames[i]->height(), 2675 / 15) << i;
        EXPECT_EQ(w->frames[i]->width(), 3735 / 15) << "widths stay";
        EXPECT_EQ(w->frames[i]->findChild<QTreeWidget *>()->height(), 2325 / 15) << i;
    }
    EXPECT_EQ(w->frames[0]->y(), 240 / 15);
    EXPECT_EQ(w->frames[3]->y(), 3025 / 15);
    EXPECT_EQ(w->frames[4]->geometry().topLeft(), QPoint(3960 / 15, 3025 / 15));
    EXPECT_EQ(w->Label1->geometry(), QRect(7800 / 15, 3025 / 15, 3735 / 15, 375 / 15));
    EXPECT_EQ(w->Image1->y(), 4025 / 15);
    EXPECT_EQ(w->Command1->geometry(), QRect(10320 / 15, 5350 / 15, 1215 / 15, 375 / 15));
}

TEST_F(FrmStatsTest, CloseEndsTheWindowAndItsTimers)
{
    auto *w = new FrmStats(fake);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QPointer<FrmStats> alive(w);
    w->Command1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace
