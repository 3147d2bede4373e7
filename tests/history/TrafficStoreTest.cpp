// The recorder's database: roll-ups that agree, retention, one recorder at a time, and a
// recorder killed in the middle of its writes.
#include "history/TrafficHistory.h"
#include "history/TrafficStore.h"
#include "tests/history/TimeZone.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <numeric>

using namespace history;

namespace {

std::uint64_t sumRx(const std::vector<HistoryRow> &rows)
{
    return std::accumulate(rows.begin(), rows.end(), std::uint64_t(0),
                           [](std::uint64_t s, const HistoryRow &r) { return s + r.rx; });
}

// The recorder's updates for one sample: every interface got `rx` bytes over [from, to].
std::vector<InterfaceUpdate> updatesFor(const QStringList &names, std::int64_t from, std::int64_t to,
                                        std::uint64_t rx, std::uint64_t tx)
{
    std::vector<InterfaceUpdate> updates;
    for (const QString &name : names) {
        InterfaceUpdate u{name, CounterState{1, rx, tx, SampleTime{to, to - 1700000000, "b"}}, {}};
        u.slices = sliceIncrement(Increment{from, to, rx, tx}, to);
        updates.push_back(std::move(u));
    }
    return updates;
}

class Store : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath(QStringLiteral("state/traffic.sqlite3")); }
    QTemporaryDir dir;
};

TEST_F(Store, AYearOfHourlySamplesRollsUpIntoLevelsThatAgree)
{
    const ScopedTimeZone zone("Europe/Madrid"); // a 23-hour and a 25-hour day in the year
    const QStringList names{QStringLiteral("eth0"), QStringLiteral("wlan0")};
    const std::int64_t start = 1767225600; // 2026-01-01T00:00:00Z
    std::uint64_t sent = 0;
    std::int64_t now = start;
    {
        auto store = TrafficStore::open(path(), TrafficStore::Durability::Relaxed);
        ASSERT_TRUE(store) << store.error().message.toStdString();
        for (int h = 0; h < 365 * 24; ++h, now += 3600) {
            const std::uint64_t rx = 1000 + std::uint64_t(h % 97) * 13;
            ASSERT_TRUE((*store)->commit(updatesFor(names, now, now + 3600, rx, 1), now + 3600));
            sent += rx;
        }
        ASSERT_TRUE((*store)->prune(now));
    }

    auto history = TrafficHistory::open(path());
    ASSERT_TRUE(history) << history.error().message.toStdString();
    EXPECT_EQ(*(*history)->interfaces(), names);
    const auto months = *(*history)->rows(Level::Months, QStringLiteral("eth0"));
    const auto days = *(*history)->rows(Level::Days, QStringLiteral("eth0"));
    const auto hours = *(*history)->rows(Level::Hours, QStringLiteral("eth0"));
    const auto fives = *(*history)->rows(Level::FiveMinutes, QStringLiteral("eth0"));
    EXPECT_EQ(months.size(), 13u) << "the last hour of the year is in January 2027 in Madrid";
    EXPECT_EQ(sumRx(months), sent);
    EXPECT_EQ(sumRx(days), sent);
    EXPECT_EQ(sumRx(*(*history)->rows(Level::Months, QString())), 2 * sent) << "all interfaces";

    // Hourly rows reach back 60 days, 5-minute rows 2 days; where they overlap a coarser level
    // they hold the same bytes.
    ASSERT_FALSE(hours.empty());
    EXPECT_GE(hours.front().start, now - 60 * 86400);
    EXPECT_LE(hours.size(), 60u * 24 + 1);
    const std::int64_t firstMidnight = [&] {
        for (const HistoryRow &h : hours)
            if (h.period.endsWith(QLatin1String("00:00")))
                return h.start;
        return std::int64_t(0);
    }();
    const QString firstDay = localDay(firstMidnight);
    std::uint64_t hoursFromMidnight = 0, daysFromMidnight = 0;
    for (const HistoryRow &h : hours)
        hoursFromMidnight += h.start >= firstMidnight ? h.rx : 0;
    for (const HistoryRow &d : days)
        daysFromMidnight += d.period >= firstDay ? d.rx : 0;
    EXPECT_EQ(hoursFromMidnight, daysFromMidnight);

    ASSERT_FALSE(fives.empty());
    EXPECT_GE(fives.front().start, now - kFiveMinuteKeep);
    const std::int64_t firstFullHour = hourStart(fives.front().start) + (fives.front().start == hourStart(fives.front().start) ? 0 : 3600);
    std::uint64_t finer = 0, coarser = 0;
    for (const HistoryRow &f : fives)
        finer += f.start >= firstFullHour ? f.rx : 0;
    for (const HistoryRow &h : hours)
        coarser += h.start >= firstFullHour ? h.rx : 0;
    EXPECT_EQ(finer, coarser);

    const auto top = *(*history)->topDays(QStringLiteral("eth0"), 10);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_GE(top.front().rx + top.front().tx, top.back().rx + top.back().tx);
    EXPECT_EQ(**(*history)->lastWrite(), now);
}

TEST_F(Store, DailyRowsOlderThanTenYearsGoMonthlyRowsStay)
{
    const ScopedTimeZone zone("Asia/Tokyo");
    const std::int64_t old = 1420070400; // 2015-01-01
    const std::int64_t now = 1790000000; // 2026-09-21
    auto store = TrafficStore::open(path(), TrafficStore::Durability::Relaxed);
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->commit(updatesFor({QStringLiteral("eth0")}, old, old + 60, 5, 5), old + 60));
    ASSERT_TRUE((*store)->commit(updatesFor({QStringLiteral("eth0")}, now - 60, now, 7, 7), now));
    auto history = TrafficHistory::open(path());
    ASSERT_TRUE(history);
    const auto days = *(*history)->rows(Level::Days, QString());
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].rx, 7u);
    EXPECT_EQ((*(*history)->rows(Level::Months, QString())).size(), 2u);
    EXPECT_TRUE((*(*history)->rows(Level::Hours, QString())).size() == 1u);
}

TEST_F(Store, ASecondRecorderRefusesAndNamesTheFirst)
{
    auto first = TrafficStore::open(path());
    ASSERT_TRUE(first) << first.error().message.toStdString();
    auto second = TrafficStore::open(path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EBUSY);
    EXPECT_TRUE(second.error().message.contains(QStringLiteral("another recorder (process %1)").arg(::getpid())))
        << second.error().message.toStdString();
    EXPECT_TRUE(second.error().message.contains(path()));
    first.value().reset();
    EXPECT_TRUE(TrafficStore::open(path())) << "the lock goes with the recorder";
}

TEST_F(Store, AMissingRecordingIsToldApartFromAnUnreadableOne)
{
    auto missing = TrafficHistory::open(dir.filePath(QStringLiteral("none.sqlite3")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

TEST_F(Store, ARecorderKilledWhileWritingLeavesASoundDatabaseWithEveryCommittedSample)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::int64_t base = 1790000000 - 1790000000 % 300;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto store = TrafficStore::open(path());
        if (!store)
            ::_exit(3);
        QStringList names;
        for (int i = 0; i < 20; ++i)
            names << QStringLiteral("if%1").arg(i);
        for (std::uint32_t n = 1;; ++n) {
            const std::int64_t t = base + std::int64_t(n) * 300;
            // Each sample fills its own 5-minute slot with n bytes per interface.
            if (!(*store)->commit(updatesFor(names, t, t + 299, n, n), t + 299))
                ::_exit(4);
            if (::write(pipeFds[1], &n, sizeof n) != sizeof n)
                ::_exit(5);
        }
    }
    ::close(pipeFds[1]);
    std::uint32_t committed = 0, n = 0;
    while (committed < 40 && ::read(pipeFds[0], &n, sizeof n) == sizeof n)
        committed = n;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(pipeFds[0], &n, sizeof n) == sizeof n)
        committed = n;
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
    ASSERT_GE(committed, 40u);

    // The next recorder opens it (rolling back the half-written sample) and the check passes.
    auto reopened = TrafficStore::open(path());
    ASSERT_TRUE(reopened) << reopened.error().message.toStdString();
    auto db = Database::open(path(), Database::Open::ReadOnly);
    ASSERT_TRUE(db);
    Database::Statement check(**db, "PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));

    auto history = TrafficHistory::open(path());
    ASSERT_TRUE(history);
    const auto fives = *(*history)->rows(Level::FiveMinutes, QStringLiteral("if7"));
    ASSERT_GE(fives.size(), committed);
    for (std::uint32_t i = 1; i <= committed; ++i) {
        EXPECT_EQ(fives[i - 1].start, base + std::int64_t(i) * 300);
        EXPECT_EQ(fives[i - 1].rx, i) << "sample " << i;
    }
    EXPECT_LE(fives.size(), committed + 1u) << "at most the sample in flight beyond the last acknowledged";
}

} // namespace
