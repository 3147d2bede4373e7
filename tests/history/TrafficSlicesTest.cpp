// Spreading an increment over local 5-minute slots, hours, days and months, in two time zones.
#include "history/TrafficSlices.h"
#include "tests/history/TimeZone.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

using namespace history;

namespace {

template <typename Key>
std::map<Key, std::uint64_t> received(const std::vector<Slice> &slices, Key Slice::*key)
{
    std::map<Key, std::uint64_t> sums;
    for (const Slice &s : slices)
        sums[s.*key] += s.rx;
    return sums;
}

std::uint64_t total(const std::vector<Slice> &slices, std::uint64_t Slice::*field)
{
    return std::accumulate(slices.begin(), slices.end(), std::uint64_t(0),
                           [&](std::uint64_t sum, const Slice &s) { return sum + s.*field; });
}

struct ZoneCase {
    const char *zone;
    std::map<QString, std::uint64_t> months; // bytes per local month
    std::map<QString, std::uint64_t> days;
};

// 1200 bytes received evenly from 21:50 to 22:10 UTC on 31 March 2026: midnight in Madrid (summer
// time since the 29th, UTC+2) cuts it in half; in Tokyo (UTC+9) it is all on the morning of 1 April.
constexpr std::int64_t kFrom = 1774993800; // 2026-03-31T21:50:00Z
const ZoneCase kZones[] = {
    {"Europe/Madrid", {{"2026-03", 600}, {"2026-04", 600}}, {{"2026-03-31", 600}, {"2026-04-01", 600}}},
    {"Asia/Tokyo", {{"2026-04", 1200}}, {{"2026-04-01", 1200}}},
};

void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.zone; }

class MonthBoundary : public testing::TestWithParam<ZoneCase> {};

TEST_P(MonthBoundary, TrafficGoesToTheLocalMonthAndDay)
{
    const ScopedTimeZone zone(GetParam().zone);
    const auto slices = sliceIncrement(Increment{kFrom, kFrom + 1200, 1200, 7}, kFrom + 1200);
    EXPECT_EQ(received(slices, &Slice::month), GetParam().months);
    EXPECT_EQ(received(slices, &Slice::day), GetParam().days);
    EXPECT_EQ(total(slices, &Slice::tx), 7u);
    for (const Slice &s : slices) {
        ASSERT_TRUE(s.fiveMinute);
        EXPECT_EQ((*s.fiveMinute + utcOffsetAt(*s.fiveMinute)) % 300, 0) << "slots start on local 5 minutes";
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, MonthBoundary, testing::ValuesIn(kZones),
                         [](const testing::TestParamInfo<ZoneCase> &p) { return std::to_string(p.index); });

TEST(Slices, TheRepeatedHourOfAutumnKeepsTwoHourlyRows)
{
    const ScopedTimeZone zone("Europe/Madrid");
    // 2026-10-25 00:00 to 02:00 UTC: local 02:00-03:00 summer time, then 02:00-03:00 winter time.
    const std::int64_t from = 1792886400;
    const auto slices = sliceIncrement(Increment{from, from + 7200, 7200, 0}, from + 7200);
    const auto hours = received(slices, &Slice::hour);
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_EQ(hours.begin()->second, 3600u);
    EXPECT_EQ(hours.begin()->first + 3600, std::next(hours.begin())->first);
    EXPECT_EQ(received(slices, &Slice::day), (std::map<QString, std::uint64_t>{{"2026-10-25", 7200}}));
}

TEST(Slices, AGapOfDaysIsSlicedByTheHourBeyondTheFiveMinuteRowsAndLosesNoByte)
{
    const ScopedTimeZone zone("Asia/Tokyo");
    const std::int64_t now = 1790000000;
    const std::uint64_t odd = 1000000007; // shares that do not divide evenly
    const auto slices = sliceIncrement(Increment{now - 3 * 86400, now, odd, 3}, now);
    EXPECT_EQ(total(slices, &Slice::rx), odd);
    EXPECT_EQ(total(slices, &Slice::tx), 3u);
    std::uint64_t fine = 0;
    for (const Slice &s : slices) {
        if (s.fiveMinute) {
            EXPECT_GE(*s.fiveMinute + 300, now - kFiveMinuteKeep);
            fine += s.rx;
        }
    }
    // Two of the three days are recent enough for 5-minute rows.
    EXPECT_NEAR(double(fine), double(odd) * 2 / 3, double(odd) / 1000);
    EXPECT_EQ(received(slices, &Slice::day).size(), 4u) << "three days of 24 hours touch four dates";
}

TEST(Slices, ASpanOfNoLengthIsOneSliceAtItsEnd)
{
    const auto slices = sliceIncrement(Increment{1790000000, 1790000000, 5, 6}, 1790000000);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].rx, 5u);
    EXPECT_EQ(slices[0].hour, hourStart(1790000000));
}

} // namespace
