// The sampling loop over a fake interface table: interfaces that come and go, a restarted
// recorder, a sample that cannot be stored.
#include "history/Recorder.h"
#include "history/TrafficHistory.h"
#include "tests/fakes/FakeInterfaceTable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace history;

namespace {

class RecorderLoop : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path() const { return dir.filePath(QStringLiteral("traffic.sqlite3")); }
    Recorder::Clock clock()
    {
        return [this] { return SampleTime{1790000000 + elapsed, 1000 + elapsed, "boot"}; };
    }
    // Received bytes of each interface over all days.
    std::map<QString, std::uint64_t> totals()
    {
        std::map<QString, std::uint64_t> sums;
        auto history = TrafficHistory::open(path());
        if (!history)
            return sums;
        const QStringList names = *(*history)->interfaces();
        for (const QString &name : names) {
            const std::vector<HistoryRow> days = *(*history)->rows(Level::Days, name);
            for (const HistoryRow &r : days)
                sums[name] += r.rx;
        }
        return sums;
    }

    // A recorder on the test's database, started (its stored counters loaded).
    void startRecorder()
    {
        recorder.reset();
        store.reset();
        auto opened = TrafficStore::open(path());
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        store = std::move(opened).value();
        recorder = std::make_unique<Recorder>(table, *store, clock());
        ASSERT_TRUE(recorder->start());
    }

    QTemporaryDir dir;
    fakes::FakeInterfaceTable table;
    std::int64_t elapsed = 0;
    std::unique_ptr<TrafficStore> store;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(RecorderLoop, InterfacesThatComeAndGoKeepTheirHistory)
{
    ASSERT_NO_FATAL_FAILURE(startRecorder());

    table.setRows({fakes::makeRow(1, "lo", 100, 100), fakes::makeRow(2, "eth0", 1000, 50)});
    ASSERT_TRUE(recorder->sample());
    elapsed = 30;
    table.setRows({fakes::makeRow(1, "lo", 400, 400), fakes::makeRow(2, "eth0", 1500, 50),
                   fakes::makeRow(5, "usb0", 9000, 0)}); // usb0 plugged in: its first sample is a baseline
    ASSERT_TRUE(recorder->sample());
    elapsed = 60;
    table.setRows({fakes::makeRow(1, "lo", 700, 700)}); // eth0 and usb0 gone
    ASSERT_TRUE(recorder->sample());
    elapsed = 90;
    table.setRows({fakes::makeRow(1, "lo", 700, 700), fakes::makeRow(6, "usb0", 200, 0)}); // back, new index
    ASSERT_TRUE(recorder->sample());

    EXPECT_EQ(totals(), (std::map<QString, std::uint64_t>{{"eth0", 500}, {"lo", 600}, {"usb0", 200}}));
}

TEST_F(RecorderLoop, ARestartedRecorderCountsTheTrafficWhileItWasStopped)
{
    table.setRows({fakes::makeRow(2, "eth0", 1000, 0)});
    ASSERT_NO_FATAL_FAILURE(startRecorder());
    ASSERT_TRUE(recorder->sample());
    elapsed = 600;
    table.setRows({fakes::makeRow(2, "eth0", 6000, 0)});
    ASSERT_NO_FATAL_FAILURE(startRecorder());
    ASSERT_TRUE(recorder->sample());
    EXPECT_EQ(totals()[QStringLiteral("eth0")], 5000u);
}

TEST_F(RecorderLoop, ASampleThatCannotBeStoredIsCountedByTheNextOne)
{
    table.setRows({fakes::makeRow(2, "eth0", 1000, 0)});
    ASSERT_NO_FATAL_FAILURE(startRecorder());
    ASSERT_TRUE(recorder->sample());
    {
        // Another connection keeps the database locked past the recorder's patience.
        auto blocker = Database::open(path(), Database::Open::ReadWriteCreate);
        ASSERT_TRUE(blocker);
        ASSERT_TRUE((*blocker)->exec("BEGIN EXCLUSIVE"));
        elapsed = 30;
        table.setRows({fakes::makeRow(2, "eth0", 3000, 0)});
        EXPECT_FALSE(recorder->sample());
    }
    elapsed = 60;
    table.setRows({fakes::makeRow(2, "eth0", 4000, 0)});
    ASSERT_TRUE(recorder->sample());
    EXPECT_EQ(totals()[QStringLiteral("eth0")], 3000u);
}

TEST_F(RecorderLoop, AFailedTableReadStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(startRecorder());
    table.fail(EIO);
    EXPECT_FALSE(recorder->sample());
    EXPECT_TRUE(totals().empty());
}

} // namespace
