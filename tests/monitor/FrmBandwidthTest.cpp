#include "monitor/FrmBandwidth.h"
#include "tests/fakes/FakeInterfaceTable.h"
#include "tests/support/EventLoop.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using fakes::makeRow;

namespace {

class FrmBandwidthTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }

    // Opens the window over the table as it is now.
    void open()
    {
        window = std::make_unique<FrmBandwidth>(table);
        window->show();
    }
    // Both totals; the first interface is Ethernet unless told.
    void setTotals(std::uint64_t received, std::uint64_t sent, int type = platform::IfTypeEthernet)
    {
        table.setRows({makeRow(1, "eth0", received, sent, type)});
    }
    // One chart refresh on the totals the table holds now.
    void nextSecond()
    {
        window->Timer1_Timer();
        window->Timer2_Timer();
    }

    template <typename T = QWidget>
    T *control(const char *name) const
    {
        auto *w = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char *name) const { return control<QLabel>(name)->text(); }
    CChart *chart(const char *name) const { return control<CChart>(name); }

    fakes::FakeInterfaceTable table;
    std::unique_ptr<FrmBandwidth> window;
};

TEST_F(FrmBandwidthTest, OpensWithDocumentedLookAndTexts)
{
    setTotals(0, 0);
    open();
    EXPECT_EQ(window->windowTitle(), "Tellurate");
    EXPECT_EQ(window->size(), QSize(591, 327)) << "8865 x 4905 twips";
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed border";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->pos(), window->screen()->availableGeometry().topLeft());

    const std::pair<const char *, const char *> texts[] = {
        {"Label1", "Sent"}, {"Label3", "Bytes"}, {"Label2", "Received"}, {"Label4", "Bytes"},
        {"Label7", "Estimated Download Speed"}, {"Label9", "0 KB"},
        {"Label8", "Estimated Upload Speed"}, {"Label10", "0 KB"}};
    for (auto [name, expected] : texts)
        EXPECT_EQ(text(name), expected) << name;
    EXPECT_EQ(control<QGroupBox>("Frame1")->title(), "Chart Options");
    EXPECT_EQ(control<QRadioButton>("Option1")->text(), "2D");
    EXPECT_EQ(control<QRadioButton>("Option2")->text(), "3D");
    EXPECT_TRUE(control<QRadioButton>("Option1")->isChecked());

    for (const char *name : {"lblType", "lblSent", "lblRecv", "Label9", "Label10", "MSChart1", "MSChart2",
                             "MSChart3", "Frame1", "Option1", "Option2"})
        EXPECT_EQ(control(name)->accessibleDescription(), QLatin1String(name));

    auto *timer1 = window->findChild<QTimer *>("Timer1");
    auto *timer2 = window->findChild<QTimer *>("Timer2");
    ASSERT_TRUE(timer1 && timer2);
    EXPECT_EQ(timer1->interval(), 100);
    EXPECT_EQ(timer2->interval(), 1000);
    EXPECT_TRUE(timer1->isActive() && timer2->isActive());
}

struct TypeCase {
    int type;
    const char *name;
};

void PrintTo(const TypeCase &c, std::ostream *os) { *os << c.type << " " << c.name; }

class TypeNames : public FrmBandwidthTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeNames, FirstInterfaceDecidesWhateverFollows)
{
    // The first interface names the type; later ones of other types change nothing.
    table.setRows({makeRow(1, "first", 0, 0, GetParam().type), makeRow(2, "eth0", 0, 0, platform::IfTypeEthernet),
                   makeRow(3, "ppp0", 0, 0, platform::IfTypePpp)});
    open();
    EXPECT_EQ(text("lblType"), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(EveryKnownType, TypeNames,
                         ::testing::Values(TypeCase{24, "Loopback"}, TypeCase{6, "Ethernet"}, TypeCase{15, "FDDI"},
                                           TypeCase{1, "Other"}, TypeCase{23, "PPP"}, TypeCase{28, "SLIP"},
                                           TypeCase{9, "TokenRing"}));

TEST_F(FrmBandwidthTest, UnknownTypeOrEmptyTableLeavesTypeAsItWas)
{
    table.setRows({makeRow(1, "lo", 5, 5, platform::IfTypeLoopback)});
    open();
    ASSERT_EQ(text("lblType"), "Loopback");

    table.setRows({makeRow(1, "wlan0", 5, 5, 71)}); // wireless: a number the window has no name for
    window->ShowTotals();
    EXPECT_EQ(text("lblType"), "Loopback");

    table.setRows({});
    window->ShowTotals();
    EXPECT_EQ(text("lblType"), "Loopback");
    EXPECT_EQ(text("lblRecv"), "") << "an empty table totals 0, which the picture shows as nothing";
    EXPECT_EQ(text("lblSent"), "");
}

TEST_F(FrmBandwidthTest, TotalsAre64BitAndGroupedByThousands)
{
    setTotals(6'000'000'123ULL, 4'294'967'296ULL);
    open();
    EXPECT_EQ(text("lblRecv"), "6,000,000,123");
    EXPECT_EQ(text("lblSent"), "4,294,967,296");
}

struct GrowthCase {
    std::uint64_t receivedGrowth;
    const char *shown;
};

void PrintTo(const GrowthCase &c, std::ostream *os) { *os << c.receivedGrowth << " bytes"; }

class GrowthLabels : public FrmBandwidthTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(GrowthLabels, KilobytesWithUpToTwoDecimals)
{
    const std::uint64_t start = 5'000'000'000ULL; // past 32 bits
    setTotals(start, 1000);
    open();
    setTotals(start + GetParam().receivedGrowth, 1000 + 2048);
    nextSecond();
    EXPECT_EQ(text("Label9"), GetParam().shown);
    EXPECT_EQ(text("Label10"), "2 KB");
}

INSTANTIATE_TEST_SUITE_P(Cases, GrowthLabels,
                         ::testing::Values(GrowthCase{0, "0 KB"}, GrowthCase{1536, "1.5 KB"},
                                           GrowthCase{12800, "12.5 KB"}, GrowthCase{1000, "0.98 KB"},
                                           GrowthCase{5, "0 KB"}, GrowthCase{1048576, "1024 KB"}));

TEST_F(FrmBandwidthTest, ChartsShowLastSecondAgainstReferenceAndEightSecondsOfHistory)
{
    setTotals(100, 100);
    open();
    // Three seconds: sent grows 1000, 2000, 3000; received 200000, 0, 50.
    const std::uint64_t sent[] = {1000, 2000, 3000};
    const std::uint64_t received[] = {200000, 0, 50};
    std::uint64_t totalIn = 100, totalOut = 100;
    for (int i = 0; i < 3; ++i) {
        totalIn += received[i];
        totalOut += sent[i];
        setTotals(totalIn, totalOut);
        nextSecond();
    }
    CChart *now = chart("MSChart1");
    EXPECT_EQ(now->rowCount(), 1);
    EXPECT_EQ(now->columnCount(), 3);
    EXPECT_EQ(now->value(1, 1), 3000);
    EXPECT_EQ(now->columnLabel(1), "Sent - 3000");
    EXPECT_EQ(now->value(1, 2), 50);
    EXPECT_EQ(now->columnLabel(2), "Received - 50");
    EXPECT_EQ(now->value(1, 3), 100000);

    CChart *historyA = chart("MSChart2");
    CChart *historyB = chart("MSChart3");
    ASSERT_EQ(historyA->rowCount(), 8);
    ASSERT_EQ(historyB->rowCount(), 8);
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(historyA->value(row, 1), 0) << row;
        EXPECT_EQ(historyB->value(row, 1), 0) << row;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(historyA->value(6 + i, 1), sent[i]) << "history A holds the sent growth, newest in row 8";
        EXPECT_EQ(historyB->value(6 + i, 1), received[i]) << "history B holds the received growth";
    }
    EXPECT_TRUE(historyA->caption().contains("Sent"));
    EXPECT_TRUE(historyB->caption().contains("Received"));

    // Eight more seconds push the first three out.
    for (int i = 0; i < 8; ++i) {
        totalOut += 7;
        setTotals(totalIn, totalOut);
        nextSecond();
    }
    for (int row = 1; row <= 8; ++row) {
        EXPECT_EQ(historyA->value(row, 1), 7);
        EXPECT_EQ(historyB->value(row, 1), 0);
    }
}

TEST_F(FrmBandwidthTest, ReceivedBarOf200000StandsTwiceTheReference)
{
    setTotals(0, 1);
    open();
    setTotals(200000, 1);
    nextSecond();
    const ChartLayout layout = chart("MSChart1")->currentLayout();
    ASSERT_GT(layout.bar(1, 3).height(), 10);
    EXPECT_NEAR(layout.bar(1, 2).height(), 2 * layout.bar(1, 3).height(), 0.01);
}

TEST_F(FrmBandwidthTest, EmptyShownTotalsFollowTheirOwnRules)
{
    setTotals(0, 0);
    open(); // both totals shown empty
    setTotals(5000, 0);
    nextSecond();
    EXPECT_EQ(chart("MSChart1")->value(1, 2), 5000) << "an empty previous total counts as 0";
    EXPECT_EQ(chart("MSChart1")->value(1, 1), 0);

    setTotals(0, 0);
    nextSecond();
    EXPECT_EQ(chart("MSChart1")->value(1, 2), 0) << "an empty total now is no growth, not -5000";
    EXPECT_EQ(text("Label9"), "0 KB");
}

TEST_F(FrmBandwidthTest, FailedReadKeepsTheTotalsAndMakesNoFalseSpike)
{
    setTotals(10000, 20000);
    open();
    table.fail();
    nextSecond();
    EXPECT_EQ(text("lblRecv"), "10,000");
    EXPECT_EQ(text("lblSent"), "20,000");
    EXPECT_EQ(text("Label9"), "0 KB");

    setTotals(10000 + 2048, 20000);
    nextSecond();
    EXPECT_EQ(text("Label9"), "2 KB") << "growth measured from the last good totals";
}

TEST_F(FrmBandwidthTest, InterfacesComingOrGoingOrCountersResetMakeNoSpikeAndNoNegativeBar)
{
    setTotals(10000, 10000);
    open();
    // A second interface appears with all the traffic it ever carried.
    table.setRows({makeRow(1, "eth0", 11024, 10000), makeRow(2, "usb0", 900'000'000, 900'000'000)});
    nextSecond();
    EXPECT_EQ(text("Label9"), "0 KB");
    EXPECT_EQ(chart("MSChart1")->value(1, 1), 0);
    table.setRows({makeRow(1, "eth0", 12048, 10000), makeRow(2, "usb0", 900'000'000, 900'000'000)});
    nextSecond();
    EXPECT_EQ(text("Label9"), "1 KB") << "measured again once the set is stable";

    setTotals(13072, 10000); // usb0 went
    nextSecond();
    EXPECT_EQ(chart("MSChart1")->value(1, 2), 0);
    EXPECT_EQ(chart("MSChart1")->value(1, 1), 0);

    setTotals(100, 100); // counters reset on the same interface
    nextSecond();
    EXPECT_EQ(chart("MSChart1")->value(1, 2), 0);
    EXPECT_EQ(chart("MSChart1")->value(1, 1), 0);
}

TEST_F(FrmBandwidthTest, ChartsAndOptionsHiddenForTheFirstSecond)
{
    setTotals(1, 1);
    open();
    const char *late[] = {"MSChart1", "MSChart2", "MSChart3", "Frame1", "Option1", "Option2"};
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);
    for (const char *name : late)
        EXPECT_FALSE(control(name)->isVisible()) << name;
    EXPECT_TRUE(control("lblRecv")->isVisible());

    // The timers run by themselves: totals renew and the first chart refresh reveals everything.
    setTotals(4096, 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return control("MSChart1")->isVisible(); }));
    for (const char *name : late)
        EXPECT_TRUE(control(name)->isVisible()) << name;
    EXPECT_EQ(text("lblRecv"), "4,096");
}

TEST_F(FrmBandwidthTest, ThreeDAndBackToTwoD)
{
    setTotals(1, 1);
    open();
    window->Timer2_Timer(); // options show after the first refresh
    auto types = [&] {
        return std::vector<ChartType>{chart("MSChart1")->chartType(), chart("MSChart2")->chartType(),
                                      chart("MSChart3")->chartType()};
    };
    EXPECT_EQ(types(), (std::vector<ChartType>{ChartType::Bar2D, ChartType::Area2D, ChartType::Area2D}));

    QTest::mouseClick(control("Option2"), Qt::LeftButton);
    EXPECT_TRUE(control<QRadioButton>("Option2")->isChecked());
    EXPECT_EQ(types(), (std::vector<ChartType>{ChartType::Bar3D, ChartType::Area3D, ChartType::Area3D}));

    QTest::mouseClick(control("Option1"), Qt::LeftButton);
    EXPECT_EQ(types(), (std::vector<ChartType>{ChartType::Bar2D, ChartType::Area2D, ChartType::Area2D}));
}

TEST_F(FrmBandwidthTest, ClosingStopsTheTimers)
{
    setTotals(1, 1);
    open();
    window->close();
    EXPECT_FALSE(window->findChild<QTimer *>("Timer1")->isActive());
    EXPECT_FALSE(window->findChild<QTimer *>("Timer2")->isActive());
}

} // namespace
