#include "core/GraphScale.h"
#include "core/NumberPicture.h"
#include "monitor/frmBandwidth1.h"
#include "tests/fakes/FakeInterfaceTable.h"
#include "tests/fakes/FakeSettingsStore.h"
#include "tests/fakes/ManualClock.h"

#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QScreen>
#include <QSet>
#include <QTest>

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

TEST_F(MainWindowTest, OpensWithTheDocumentedLook)
{
    table.setRows({makeRow(1, "eth0")});
    window = std::make_unique<frmBandwidth1>(table, settings, clock);

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tellurate"));
    EXPECT_EQ(window->size(), QSize(565, 463)) << "8475 x 6945 twips";
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed border";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QPoint offCentre = window->geometry().center() - window->screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "centred on the screen";
    EXPECT_EQ(window->PIC1->size(), QSize(379, 116)) << "5685 x 1750 twips";

    // Documented controls: name, accessible description and design text.
    const std::pair<const char *, const char *> controls[] = {
        {"Label1", " Connection type :"},
        {"lblType", "TokenRing "},
        {"lblDownloadSpeedTop", "Top download speed:"},
        {"lblUploadSpeedTop", "Top upload speed:"},
        {"lblDownloadSpeedAverage", "Average download speed:"},
        {"lblUploadSpeedAverage", "Average upload speed:"},
        {"lblRecv", ""}, {"lblSent", ""}, {"lblDSpeed", ""}, {"lblUSpeed", ""},
    };
    for (const auto &[name, text] : controls) {
        auto *label = window->findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QLatin1String(text)) << name;
        EXPECT_EQ(label->accessibleDescription(), QLatin1String(name)) << name;
    }
    for (const char *name : {"PIC1", "cboConnectionType"}) {
        auto *control = window->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->accessibleDescription(), QLatin1String(name)) << name;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name;
    }
    EXPECT_FALSE(window->cboConnectionType->isEditable());

    // The captions beside the boxed values.
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (const char *caption : {" Received bytes", " Sent bytes", " Download speed", " Upload speed", "Tellurate "})
        EXPECT_TRUE(texts.contains(QLatin1String(caption))) << caption;

    const std::tuple<QTimer *, const char *, int> timers[] = {{&window->tmrUpdate, "tmrUpdate", 100},
                                                              {&window->Timer1, "Timer1", 2000}};
    for (const auto &[timer, name, interval] : timers) {
        EXPECT_EQ(timer->objectName(), QLatin1String(name));
        EXPECT_EQ(timer->interval(), interval) << name;
        EXPECT_TRUE(timer->isActive()) << name << " runs from load";
    }

    // The graph as drawn once the series is quiet: black background, teal grid, and the green
    // line of the value 5, a twentieth of the height above the bottom; no border.
    window->tmrUpdate.stop();
    window->Timer1.stop();
    for (int i = 0; i < 100; ++i)
        window->pollTick();
    const QImage picture = window->PIC1->image();
    ASSERT_FALSE(picture.isNull());
    const QRgb black = qRgb(0, 0, 0), green = qRgb(0, 255, 0), teal = qRgb(0, 128, 128);
    QMap<QRgb, int> colours;
    QSet<int> greenRows;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y) | 0xFF000000u;
            ++colours[pixel];
            if (pixel == green)
                greenRows.insert(y);
        }
    EXPECT_EQ(QSet<QRgb>(colours.keyBegin(), colours.keyEnd()), (QSet<QRgb>{black, green, teal}));
    EXPECT_GT(colours.value(black), picture.width() * picture.height() / 2) << "black background";
    ASSERT_EQ(greenRows.size(), 1) << "one horizontal line";
    EXPECT_NEAR(*greenRows.begin(), picture.height() * 0.95, 1.5);
}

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
                                           SpeedCase{1536 * 3, 3000, "1.50 KBS "},
                                           // The unit follows the shown value: 1023.6 B/s shows as 1024.
                                           SpeedCase{10236, 10000, "1.00 KBS "}, SpeedCase{10234, 10000, "1023 BS "}));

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
    EXPECT_EQ(window->liveTitle().text(),
              QStringLiteral("Top download speed: 2.00 Kb/S | Top upload speed: 4.00 Kb/S | "
                             "Average download speed: 0.50 Kb/S | Average upload speed: 1.00 Kb/S"));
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

TEST_F(MainWindowTest, AFailedOrEmptyReadKeepsTheListAndTheUsersChoice)
{
    settings.write("Tellurate", "Setting", "Connection", "1");
    open({makeRow(1, "lo"), makeRow(2, "eth0"), makeRow(3, "wlan0")});
    window->cboConnectionType->setCurrentIndex(2); // the user's choice

    table.fail();
    window->pollTick();
    table.setRows({});
    window->pollTick();
    EXPECT_EQ(window->cboConnectionType->count(), 3) << "no read, no news about the interfaces";

    table.setRows({makeRow(1, "lo"), makeRow(2, "eth0"), makeRow(3, "wlan0")});
    window->pollTick();
    EXPECT_EQ(window->cboConnectionType->currentIndex(), 2);
    EXPECT_EQ(window->lblType->text(), QStringLiteral("wlan0 "));
}

TEST_F(MainWindowTest, HiddenWindowStopsReadingUntilShownAgain)
{
    open({makeRow(1, "eth0")});
    window->tmrUpdate.start();
    window->Timer1.start();
    window->show();
    window->close(); // other windows may keep the program running
    EXPECT_FALSE(window->tmrUpdate.isActive());
    EXPECT_FALSE(window->Timer1.isActive());
    const int reads = table.reads;
    QTest::qWait(250);
    EXPECT_EQ(table.reads, reads);

    window->show();
    EXPECT_TRUE(window->tmrUpdate.isActive());
    EXPECT_TRUE(window->Timer1.isActive());

    // A top-speed reset that stopped for good is not started again by showing the window.
    window->topSpeedReset();
    ASSERT_FALSE(window->Timer1.isActive());
    window->hide();
    window->show();
    EXPECT_FALSE(window->Timer1.isActive());
    EXPECT_TRUE(window->tmrUpdate.isActive());
}

TEST_F(MainWindowTest, EmptyTableAtLoadLeavesTheListEmpty)
{
    open({});
    EXPECT_EQ(window->cboConnectionType->count(), 0);
    EXPECT_EQ(window->cboConnectionType->currentIndex(), -1);
    window->pollTick();
    EXPECT_EQ(window->lblType->text(), QStringLiteral("TokenRing "));
}

TEST_F(MainWindowTest, NewFiguresLayNothingOutAgain)
{
    // Counts the layout requests that would lay widgets out again: those to a widget with a
    // layout (the graph's scale label sits on the picture, which has none).
    struct LayoutCounter : QObject {
        int requests = 0;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(object);
            requests += event->type() == QEvent::LayoutRequest && widget && widget->layout();
            return false;
        }
    } counter;
    open({makeRow(1, "eth0")});
    window->show();
    tickWith(0, 0);
    QCoreApplication::processEvents();
    const QSize recvSize = window->lblRecv->size();

    qApp->installEventFilter(&counter);
    std::uint64_t total = 0;
    for (int i = 1; i <= 12; ++i) {
        total += std::uint64_t(i) * 900'000'000; // figures that grow by digits
        tickWith(total, total / 3);
    }
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&counter);
    ASSERT_EQ(text(window->lblRecv), core::formatNumber(double(total) / 1024, QStringLiteral("###,###,###,###,##0 KB")));
    EXPECT_EQ(counter.requests, 0);
    EXPECT_EQ(window->lblRecv->size(), recvSize);
}

TEST_F(MainWindowTest, GraphSettlesAtFiveWithoutTraffic)
{
    open({makeRow(1, "eth0")});
    for (int i = 0; i < 100; ++i)
        tickWith(0, 0, 100);
    EXPECT_EQ(window->graphSeries(), QList<double>(100, 5.0));
    EXPECT_EQ(window->lblScale->text(), QStringLiteral("100 KB/s"));
}

struct SteadyCase {
    int kBps;         // steady download speed
    double fullScale; // KB/s
    double plotted;   // where the line settles
};

class SteadyTrafficTest : public MainWindowTest, public ::testing::WithParamInterface<SteadyCase> {};

// Steady traffic just under a 1-2-5 step must not put the line on the top edge (plus 5 it would
// plot above 100): the next step up is the full scale.
TEST_P(SteadyTrafficTest, LineStaysBelowTheTopEdge)
{
    const SteadyCase c = GetParam();
    open({makeRow(1, "eth0")});
    for (int i = 0; i < 100; ++i)
        tickWith(0, 0, 100);
    std::uint64_t total = 0;
    for (int i = 0; i < 40; ++i) {
        total += std::uint64_t(c.kBps) * 1024;
        tickWith(total, 0, 1000);
    }
    EXPECT_EQ(window->graphFullScaleKBps(), c.fullScale);
    const QList<double> &series = window->graphSeries();
    ASSERT_EQ(series.size(), 100);
    EXPECT_EQ(series.first(), 5) << "held values rescaled too";
    EXPECT_EQ(series.last(), c.plotted);
    for (double v : series)
        EXPECT_LE(v, 100);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SteadyTrafficTest,
                         ::testing::Values(SteadyCase{95, 100, 100}, SteadyCase{96, 200, 53},
                                           SteadyCase{480, 1000, 53}, SteadyCase{500, 1000, 55},
                                           SteadyCase{1500, 2000, 80}));

TEST(GraphScaleTest, SmallestOneTwoFiveStepThatKeepsThePlotAtOrBelowAHundred)
{
    const std::pair<double, double> cases[] = {{0, 100},      {95.99, 100},  {96, 200},     {100, 200},
                                               {191.9, 200},  {192, 500},    {479.9, 500},  {480, 1000},
                                               {9599, 10000}, {9600, 20000}};
    for (auto [largest, scale] : cases) {
        EXPECT_EQ(GraphScale::fullScaleFor(largest), scale) << largest;
        EXPECT_LE(GraphScale::plotValue(largest, GraphScale::fullScaleFor(largest)), 100) << largest;
    }
    EXPECT_EQ(GraphScale::plotValue(0, 100), 5);
    EXPECT_EQ(GraphScale::plotValue(49.999, 100), 55) << "rounded to two decimals before flooring";
    EXPECT_EQ(GraphScale::plotValue(250, 500), 55);
}

} // namespace
