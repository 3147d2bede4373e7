// The traffic history window on a prepared recording: the known totals, the choice of interface,
// the "not recording" message, refreshing when the recorder writes, CSV export, and tables
// whose columns fit every cell.
#include "history/TrafficStore.h"
#include "history/window/BarChart.h"
#include "history/window/HistoryPage.h"
#include "history/window/StatorraWindow.h"
#include "tests/history/TimeZone.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace history;

namespace {

constexpr std::int64_t kNow = 1790000000; // 2026-09-21 23:13:20 in Tokyo
constexpr std::uint64_t kMB = 1024 * 1024;

class Window : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::move(TrafficStore::open(path(), TrafficStore::Durability::Relaxed)).value();
    }
    QString path() const { return dir.filePath(QStringLiteral("traffic.sqlite3")); }

    // `rx` and `tx` bytes on `name` over the 5 minutes before `at`.
    void traffic(const QString &name, std::int64_t at, std::uint64_t rx, std::uint64_t tx)
    {
        InterfaceUpdate u{name, CounterState{1, 0, 0, SampleTime{at, 100, "b"}}, {}};
        u.slices = sliceIncrement(Increment{at - 300, at, rx, tx}, kNow);
        ASSERT_TRUE(store->commit({u}, at));
    }
    // A known history: eth0 today, yesterday and last month; wlan0 today.
    void prepare()
    {
        traffic(QStringLiteral("eth0"), kNow - 600, 3 * kMB, kMB);         // today
        traffic(QStringLiteral("eth0"), kNow - 86400, 10 * kMB, 2 * kMB);  // yesterday
        traffic(QStringLiteral("eth0"), kNow - 40 * 86400, 5 * kMB, 0);    // August
        traffic(QStringLiteral("wlan0"), kNow, kMB, kMB);                  // today
    }

    ScopedTimeZone zone{"Asia/Tokyo"};
    QTemporaryDir dir;
    std::unique_ptr<TrafficStore> store;
};

QStringList column(QTableWidget *table, int c)
{
    QStringList cells;
    for (int r = 0; r < table->rowCount(); ++r)
        cells << table->item(r, c)->text();
    return cells;
}

TEST_F(Window, ShowsTheKnownTotalsOfAllInterfacesAndOfOne)
{
    prepare();
    StatorraWindow w(path(), [] { return kNow; });
    EXPECT_FALSE(w.lblNotRecording->isVisibleTo(&w));
    ASSERT_EQ(w.cboInterface->count(), 3); // all, eth0, wlan0

    // All interfaces: today 4 MB received, 2 MB sent; September 14 MB and 4 MB.
    EXPECT_TRUE(w.lblSummary->text().contains(QStringLiteral("Today: 4,096 KB received, 2,048 KB sent")))
        << w.lblSummary->text().toStdString();
    EXPECT_TRUE(w.lblSummary->text().contains(QStringLiteral("This month: 14,336 KB received, 4,096 KB sent")));
    auto *years = w.page(3);
    EXPECT_EQ(column(years->table, 0), (QStringList{"2026-09", "2026-08"})) << "newest first";
    EXPECT_EQ(column(years->table, 1), (QStringList{"14,336 KB", "5,120 KB"}));
    EXPECT_EQ(years->chart->rows().size(), 2u);
    EXPECT_EQ(years->chart->scaleTop(), 14 * kMB);
    EXPECT_EQ(column(w.page(4)->table, 0), (QStringList{"2026-09-20", "2026-09-21", "2026-08-12"}))
        << "the busiest day leads";
    // The hours view reaches back one day: today's 5-minute slots, not yesterday's.
    const QStringList slots = column(w.page(0)->table, 0);
    ASSERT_FALSE(slots.isEmpty());
    for (const QString &slot : slots)
        EXPECT_TRUE(slot.startsWith(QStringLiteral("2026-09-21 2"))) << slot.toStdString();

    w.cboInterface->setCurrentIndex(w.cboInterface->findText(QStringLiteral("wlan0")));
    Q_EMIT w.cboInterface->activated(w.cboInterface->currentIndex());
    EXPECT_EQ(w.report().interfaceName, QStringLiteral("wlan0"));
    EXPECT_EQ(column(w.page(3)->table, 1), (QStringList{"1,024 KB"}));
    EXPECT_EQ(w.cboInterface->currentText(), QStringLiteral("wlan0")) << "the choice survives the refresh";
}

TEST_F(Window, AMissingOrEmptyRecordingSaysHowToStartTheRecorder)
{
    for (const QString &file : {dir.filePath(QStringLiteral("none.sqlite3")), path()}) {
        StatorraWindow w(file, [] { return kNow; });
        ASSERT_TRUE(w.lblNotRecording->isVisibleTo(&w)) << file.toStdString();
        EXPECT_TRUE(w.lblNotRecording->text().contains(QStringLiteral("statorra-recorder.service")));
        EXPECT_TRUE(w.lblNotRecording->text().contains(QStringLiteral("\"statorra --record\"")));
        EXPECT_TRUE(w.lblNotRecording->text().contains(file));
    }
}

TEST_F(Window, ARecordingThatStoppedLongAgoIsNamedAsSuch)
{
    prepare();
    StatorraWindow w(path(), [] { return kNow + 3600; });
    ASSERT_TRUE(w.lblNotRecording->isVisibleTo(&w));
    EXPECT_TRUE(w.lblNotRecording->text().startsWith(QStringLiteral("The recording stopped at")));
    EXPECT_EQ(w.page(3)->table->rowCount(), 2) << "what was recorded is still shown";
}

TEST_F(Window, ReadsAgainWhenTheRecorderWrites)
{
    traffic(QStringLiteral("eth0"), kNow - 600, kMB, 0);
    StatorraWindow w(path(), [] { return kNow; });
    ASSERT_EQ(w.report().today.rx, kMB);
    traffic(QStringLiteral("eth0"), kNow, kMB, 0);
    EXPECT_TRUE(testing_support::waitUntil([&] { return w.report().today.rx == 2 * kMB; }, 5000));
}

TEST_F(Window, ExportsTheShownTableAsCsv)
{
    prepare();
    StatorraWindow w(path(), [] { return kNow; });
    const QString csv = dir.filePath(QStringLiteral("months.csv"));
    ASSERT_TRUE(w.page(3)->exportTo(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("period,received bytes,sent bytes\r\n"
                                      "2026-08,5242880,0\r\n"
                                      "2026-09,14680064,4194304\r\n"));
    const auto refused = w.page(3)->exportTo(dir.filePath(QStringLiteral("no/such/folder/x.csv")));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("no/such/folder")));
}

// Columns take the width of their widest cell, wherever it is: the oldest row (shown last)
// here, with the most digits; and the title where it is wider than every cell.
TEST(HistoryPageTable, EveryCellAndTitleFitsItsColumn)
{
    HistoryTable shown{QStringLiteral("Days"), QStringLiteral("hour"), {}, 0, 0};
    shown.rows.push_back(HistoryRow{QStringLiteral("2026-09-14 00:00"), 0, 987654321987654ULL, 1});
    for (int i = 1; i < 300; ++i)
        shown.rows.push_back(HistoryRow{QStringLiteral("2026-09-14 %1:00").arg(i % 24, 2, 10, QChar('0')), 0,
                                        std::uint64_t(i) * 1024, 1});
    HistoryPage page(QStringLiteral("pageDays"), false);
    page.show();
    page.display(shown);
    QTableWidget *table = page.table;
    ASSERT_EQ(table->rowCount(), 300);
    ASSERT_TRUE(table->item(299, 1)->text().size() > table->item(0, 1)->text().size() + 6);
    for (int c = 0; c < table->columnCount(); ++c) {
        EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c)) << "title of " << c;
        for (int r = 0; r < table->rowCount(); ++r)
            ASSERT_GE(table->columnWidth(c), table->sizeHintForIndex(table->model()->index(r, c)).width())
                << "row " << r << " column " << c;
    }
}

} // namespace
