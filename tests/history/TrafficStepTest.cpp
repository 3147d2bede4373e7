// The recorder's arithmetic: what one sample adds, and to which span of time.
#include "history/TrafficStep.h"

#include <gtest/gtest.h>

#include <limits>

using namespace history;

namespace {

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kWall = 1790000000; // a calendar time in 2026
const QByteArray kBoot = "boot-a";

struct StepCase {
    const char *name;
    CounterState last;
    int ifindex;
    std::uint64_t rx, tx;
    SampleTime now;
    CounterEvent event;
    std::optional<Increment> added;
};

CounterState at(std::uint64_t rx, std::uint64_t tx, std::int64_t wall = kWall, std::int64_t sinceBoot = 5000,
                int ifindex = 2, QByteArray boot = kBoot)
{
    return CounterState{ifindex, rx, tx, SampleTime{wall, sinceBoot, std::move(boot)}};
}

const StepCase kCases[] = {
    {"steady traffic", at(1000, 500), 2, 4000, 900, {kWall + 30, 5030, kBoot}, CounterEvent::Steady,
     Increment{kWall, kWall + 30, 3000, 400}},
    {"no traffic adds nothing", at(1000, 500), 2, 1000, 500, {kWall + 30, 5030, kBoot}, CounterEvent::Steady,
     std::nullopt},
    {"counter reset by a driver reload: the new value is the traffic since", at(5000000000, 70), 2, 1000, 20,
     {kWall + 30, 5030, kBoot}, CounterEvent::Reset, Increment{kWall, kWall + 30, 1000, 20}},
    {"interface re-created with the same name: a new index restarts its counters", at(4000, 4000), 7, 2000, 3000,
     {kWall + 30, 5030, kBoot}, CounterEvent::Reset, Increment{kWall, kWall + 30, 2000, 3000}},
    {"64-bit wrap counts across 2^64", at(kTop - 999, 10), 2, 500, 10, {kWall + 30, 5030, kBoot},
     CounterEvent::Wrapped, Increment{kWall, kWall + 30, 1500, 0}},
    {"clock set back an hour: the traffic lands in the 30 s before the new time", at(100, 100), 2, 400, 100,
     {kWall - 3600, 5030, kBoot}, CounterEvent::Steady, Increment{kWall - 3630, kWall - 3600, 300, 0}},
    {"clock jumps a day ahead: no day of invented time, the 30 s that passed", at(100, 100), 2, 400, 100,
     {kWall + 86400, 5030, kBoot}, CounterEvent::Steady, Increment{kWall + 86370, kWall + 86400, 300, 0}},
    {"3-day gap while running: the traffic spreads over the gap", at(100, 100), 2, 100 + 259200, 100,
     {kWall + 259200, 5000 + 259200, kBoot}, CounterEvent::Steady,
     Increment{kWall, kWall + 259200, 259200, 0}},
    {"3 days off, up for 10 minutes: only the traffic since the boot, after the boot", at(9000000, 9000000), 2, 7000,
     800, {kWall + 259200, 600, "boot-b"}, CounterEvent::Reset, Increment{kWall + 258600, kWall + 259200, 7000, 800}},
    {"reboot within a minute: the span starts at the last sample, not before it", at(9000000, 9000000), 2, 7000, 0,
     {kWall + 60, 600, "boot-b"}, CounterEvent::Reset, Increment{kWall, kWall + 60, 7000, 0}},
    {"a jump no link could carry in 30 s is dropped", at(1000, 1000), 2, 1000 + (std::uint64_t(1) << 50), 1000,
     {kWall + 30, 5030, kBoot}, CounterEvent::Dropped, std::nullopt},
    {"a low counter that was not near the top is a reset, not a wrap", at(std::uint64_t(1) << 62, 0), 2, 10, 0,
     {kWall + 30, 5030, kBoot}, CounterEvent::Reset, Increment{kWall, kWall + 30, 10, 0}},
};

void PrintTo(const StepCase &c, std::ostream *os) { *os << c.name; }

class StepTable : public testing::TestWithParam<StepCase> {};

TEST_P(StepTable, AddsWhatPassedInTheSpanThatReallyElapsed)
{
    const StepCase &c = GetParam();
    const StepResult r = stepCounters(c.last, c.ifindex, c.rx, c.tx, c.now);
    EXPECT_EQ(r.event, c.event);
    ASSERT_EQ(r.increment.has_value(), c.added.has_value());
    if (c.added) {
        EXPECT_EQ(r.increment->rx, c.added->rx);
        EXPECT_EQ(r.increment->tx, c.added->tx);
        EXPECT_EQ(r.increment->from, c.added->from);
        EXPECT_EQ(r.increment->to, c.added->to);
    }
    // Whatever happened, the next step counts from the new raw counters.
    EXPECT_EQ(r.next.rx, c.rx);
    EXPECT_EQ(r.next.tx, c.tx);
    EXPECT_EQ(r.next.ifindex, c.ifindex);
    EXPECT_EQ(r.next.at.bootId, c.now.bootId);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StepCase> &p) { return std::to_string(p.index); });

TEST(Step, TheFirstSampleOnlySetsTheBaseline)
{
    const StepResult r = stepCounters(std::nullopt, 3, 123456789, 42, SampleTime{kWall, 100, kBoot});
    EXPECT_EQ(r.event, CounterEvent::First);
    EXPECT_FALSE(r.increment);
    EXPECT_EQ(r.next.rx, 123456789u);
}

TEST(Step, WithoutABootIdABootClockThatWentBackMeansAReboot)
{
    CounterState last = at(5000, 5000, kWall, 90000, 2, QByteArray());
    const StepResult r = stepCounters(last, 2, 300, 200, SampleTime{kWall + 600, 120, QByteArray()});
    EXPECT_EQ(r.event, CounterEvent::Reset);
    ASSERT_TRUE(r.increment);
    EXPECT_EQ(r.increment->rx, 300u);
    EXPECT_EQ(r.increment->from, kWall + 480);
}

} // namespace
