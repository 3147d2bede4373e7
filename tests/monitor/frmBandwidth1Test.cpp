#include "core/GraphScale.h"
#include "monitor/frmBandwidth1.h"
#include "tests/fakes/FakeInterfaceTable.h"
#include "tests/fakes/FakeSettingsStore.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>

using fakes::makeRow;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void open(std::vector<platform::InterfaceRow> rows)
    {
        table.setRows(std::move(rows));
        window = std::make_unique<frmBandwidth1>(table, settings, clock);
        window->tmrUpdate.stop(); // the test drives the ticks
        window->Timer1.stop();
    }
    // One tick `ms` after the previous one, with the table reporting these totals on one interface.
    void tickWith(std::uint64_t in, std::uint64_t out, int ms = 1000)
    {
        table.setRows({makeRow(1, "eth0", in, out)});
        clock.advanceMs(ms);
        window->pollTick();
    }
    QString text(QLabel *label) const { return label->text(); }

    fakes::FakeInterfaceTable table;
    fakes::FakeSettingsStore settings;
    fakes::ManualClock clock;
    std::unique_ptr<frmBandwidth1> window;
};

TEST_F(MainWindowTest, FirstSampleOnlySetsTheBaseline)
{
    open({makeRow(1, "eth0")});
    tickWith(5'000'000'000ULL, 3'000'000'000ULL);
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 0.00 Kb/S"));
    EXPECT_EQ(text(window->lblDownloadSpeedAverage), QStringLiteral("Average download speed: 0.00 Kb/S"));
    EXPECT_EQ(text(window->lblDSpeed), QString()) << "no spike from the whole total";
    EXPECT_EQ(text(window->lblRecv), QStringLiteral("4,882,813 KB"));
    EXPECT_EQ(text(window->lblSent), QStringLiteral("2,929,688 KB"));
}

struct SpeedCase {
    std::uint64_t growth;
    int ms;
    const char *label;
};

class CurrentSpeedTest : public MainWindowTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(CurrentSpeedTest, IsPerSecondWithTheRightPicture)
{
    const SpeedCase c = GetParam();
    open({makeRow(1, "eth0")});
    tickWith(1000, 1000);
    tickWith(1000 + c.growth, 1000, c.ms);
    EXPECT_EQ(text(window->lblDSpeed).toStdString(), c.label);
    EXPECT_EQ(text(window->lblUSpeed), QStringLiteral("0 BS "));
}

INSTANTIATE_TEST_SUITE_P(Speeds, CurrentSpeedTest,
                         ::testing::Values(SpeedCase{1023, 1000, "1023 BS "}, SpeedCase{1024, 1000, "1.00 KBS "},
                                           SpeedCase{1024, 100, "10.00 KBS "}, SpeedCase{0, 1000, "0 BS "},
                                           SpeedCase{1536 * 3, 3000, "1.50 KBS "}));

TEST_F(MainWindowTest, TopsAndAveragesFollowTheSpeeds)
{
    open({makeRow(1, "eth0")});
    tickWith(0, 0);
    tickWith(2048, 4096); // 2 KB/s down, 4 KB/s up
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 2.00 Kb/S"));
    EXPECT_EQ(text(window->lblUploadSpeedTop), QStringLiteral("Top upload speed: 4.00 Kb/S"));
    EXPECT_EQ(text(window->lblDownloadSpeedAverage), QStringLiteral("Average download speed: 1.00 Kb/S"));
    EXPECT_EQ(text(window->lblUploadSpeedAverage), QStringLiteral("Average upload speed: 2.00 Kb/S"));
    tickWith(2048, 4096);
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 2.00 Kb/S"));
    EXPECT_EQ(text(window->lblDownloadSpeedAverage), QStringLiteral("Average download speed: 0.50 Kb/S"));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Top download speed: 2.00 Kb/S\r\nTop upload speed: 4.00 Kb/S\r\n"
                             "Average download speed: 0.50 Kb/S\r\nAverage upload speed: 1.00 Kb/S"));
}

TEST_F(MainWindowTest, FailedEmptyOrShrinkingReadsNeverGiveSpikesOrNegativeSpeeds)
{
    open({makeRow(1, "eth0")});
    tickWith(10'000, 10'000);
    tickWith(11'024, 10'000);
    ASSERT_EQ(text(window->lblDSpeed), QStringLiteral("1.00 KBS "));

    table.fail();
    clock.advanceMs(1000);
    window->pollTick();
    EXPECT_EQ(text(window->lblRecv), QStringLiteral("11 KB")) << "a failed read keeps the last totals";
    tickWith(50'000'000, 10'000); // back: only a new baseline
    EXPECT_EQ(text(window->lblDSpeed), QStringLiteral("1.00 KBS "));
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 1.00 Kb/S"));

    table.setRows({});
    clock.advanceMs(1000);
    window->pollTick();
    tickWith(60'000'000, 10'000);
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 1.00 Kb/S"));

    tickWith(1'000, 10'000); // counters reset: the total went down
    EXPECT_EQ(text(window->lblDSpeed), QStringLiteral("1.00 KBS "));
    tickWith(1'512, 10'000);
    EXPECT_EQ(text(window->lblDSpeed), QStringLiteral("512 BS "));

    // An interface arrives with all the traffic it ever carried, then leaves again.
    table.setRows({makeRow(1, "eth0", 2'536, 10'000), makeRow(2, "usb0", 7'000'000'000ULL, 0)});
    clock.advanceMs(1000);
    window->pollTick();
    EXPECT_EQ(text(window->lblDSpeed), QStringLiteral("512 BS ")) << "no spike from the newcomer's past";
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 1.00 Kb/S"));
    tickWith(3'560, 10'000);
    EXPECT_EQ(text(window->lblDSpeed), QStringLiteral("512 BS ")) << "nor from its leaving";
    tickWith(4'584, 10'000);
    EXPECT_EQ(text(window->lblDSpeed), QStringLiteral("1.00 KBS "));
}

TEST_F(MainWindowTest, TopSpeedResetClearsTopsUntilAQuietPeriodThenStops)
{
    open({makeRow(1, "eth0")});
    window->Timer1.start();
    tickWith(0, 0);
    tickWith(4096, 0);
    window->topSpeedReset();
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 4.00 Kb/S"));
    tickWith(4096, 0);
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 0.00 Kb/S"));
    EXPECT_TRUE(window->Timer1.isActive());
    window->topSpeedReset(); // no download growth since the last reset
    EXPECT_FALSE(window->Timer1.isActive());
    tickWith(8192, 0);
    tickWith(8192, 0); // stopped for good: nothing clears the tops any more
    EXPECT_EQ(text(window->lblDownloadSpeedTop), QStringLiteral("Top download speed: 4.00 Kb/S"));
}

struct SavedEntryCase {
    const char *setting; // nullptr: nothing stored
    int expectedIndex;
};

class SavedEntryTest : public MainWindowTest, public ::testing::WithParamInterface<SavedEntryCase> {};

TEST_P(SavedEntryTest, SelectsBySetting)
{
    const SavedEntryCase c = GetParam();
    if (c.setting)
        settings.write("Tellurate", "Setting", "Connection", QString::fromLatin1(c.setting));
    open({makeRow(1, "lo", 0, 0, platform::IfTypeLoopback), makeRow(2, "eth0"), makeRow(3, "wlan0")});
    ASSERT_EQ(window->cboConnectionType->count(), 3);
    EXPECT_EQ(window->cboConnectionType->itemText(1), QStringLiteral("eth0 "));
    EXPECT_EQ(window->cboConnectionType->currentIndex(), c.expectedIndex);
    window->pollTick();
    const char *names[] = {"lo ", "eth0 ", "wlan0 "};
    EXPECT_EQ(window->lblType->text().toStdString(), c.expectedIndex < 0 ? "TokenRing " : names[c.expectedIndex]);
}

INSTANTIATE_TEST_SUITE_P(Settings, SavedEntryTest,
                         ::testing::Values(SavedEntryCase{nullptr, 0}, SavedEntryCase{"5", 0}, SavedEntryCase{"3", 0},
                                           SavedEntryCase{"2", 2}, SavedEntryCase{"-1", -1},
                                           SavedEntryCase{"-4", -1}, SavedEntryCase{"abc", 0},
                                           SavedEntryCase{" 1.6 and more", 2}, SavedEntryCase{"0.4", 0}));

TEST_F(MainWindowTest, ListIsRebuiltOnlyWhenTheInterfaceCountChanges)
{
    settings.write("Tellurate", "Setting", "Connection", "1");
    open({makeRow(1, "lo"), makeRow(2, "eth0")});
    window->cboConnectionType->setCurrentIndex(0); // the user's choice
    table.setRows({makeRow(1, "lo"), makeRow(2, "eth0")});
    window->pollTick();
    EXPECT_EQ(window->cboConnectionType->currentIndex(), 0) << "same count: the choice stays";

    table.setRows({makeRow(1, "lo"), makeRow(2, "eth0"), makeRow(3, "veth9")});
    window->pollTick();
    ASSERT_EQ(window->cboConnectionType->count(), 3);
    EXPECT_EQ(window->cboConnectionType->itemText(2), QStringLiteral("veth9 "));
    EXPECT_EQ(window->cboConnectionType->currentIndex(), 1) << "the saved entry again";
}

TEST_F(MainWindowTest, EmptyTableAtLoadLeavesTheListEmpty)
{
    open({});
    EXPECT_EQ(window->cboConnectionType->count(), 0);
    EXPECT_EQ(window->cboConnectionType->currentIndex(), -1);
    window->pollTick();
    EXPECT_EQ(window->lblType->text(), QStringLiteral("TokenRing "));
}

TEST_F(MainWindowTest, GraphSettlesAtFiveWithoutTrafficAndRescalesWithIt)
{
    open({makeRow(1, "eth0")});
    for (int i = 0; i < 100; ++i)
        tickWith(0, 0, 100);
    EXPECT_EQ(window->graphSeries(), QList<double>(100, 5.0));
    EXPECT_EQ(window->lblScale->text(), QStringLiteral("100 KB/s"));

    // 500 KB/s for a while: the average climbs past 100 and 200 KB/s.
    std::uint64_t total = 0;
    for (int i = 0; i < 10; ++i) {
        total += 500 * 1024 / 10;
        tickWith(total, 0, 100);
    }
    EXPECT_EQ(window->graphFullScaleKBps(), 500);
    EXPECT_EQ(window->lblScale->text(), QStringLiteral("500 KB/s"));
    const QList<double> &series = window->graphSeries();
    ASSERT_EQ(series.size(), 100);
    EXPECT_EQ(series.first(), 5) << "held values rescaled too";
    EXPECT_GE(series.last(), 100);
    EXPECT_LE(series.last(), 105);
    for (double v : series)
        EXPECT_LE(v, 105);
}

TEST(GraphScaleTest, StepsOneTwoFiveNeverBelowAHundred)
{
    const std::pair<double, double> cases[] = {{0, 100},   {100, 100},   {100.5, 200},  {199, 200},
                                               {350, 500}, {501, 1000},  {1999, 2000},  {7000, 10000}};
    for (auto [largest, scale] : cases)
        EXPECT_EQ(GraphScale::fullScaleFor(largest), scale) << largest;
    EXPECT_EQ(GraphScale::plotValue(0, 100), 5);
    EXPECT_EQ(GraphScale::plotValue(49.999, 100), 55) << "rounded to two decimals before flooring";
    EXPECT_EQ(GraphScale::plotValue(250, 500), 55);
}

} // namespace
