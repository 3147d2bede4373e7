#include "history/TrafficStep.h"

#include <algorithm>
#include <limits>

namespace history {

namespace {

constexpr std::uint64_t kTopHalf = std::uint64_t(1) << 63;

// The most bytes that could pass in `seconds` (at least one second's worth, so a sample taken
// twice within a second still counts).
std::uint64_t bound(std::int64_t seconds)
{
    const std::uint64_t s = std::uint64_t(std::max<std::int64_t>(seconds, 1));
    if (s > std::numeric_limits<std::uint64_t>::max() / kMaxBytesPerSecond)
        return std::numeric_limits<std::uint64_t>::max();
    return s * kMaxBytesPerSecond;
}

struct Difference {
    std::uint64_t bytes = 0;
    CounterEvent event = CounterEvent::Steady;
};

Difference difference(std::uint64_t before, std::uint64_t after, bool restarted, std::int64_t elapsed)
{
    const std::uint64_t most = bound(elapsed);
    if (restarted)
        return after <= most ? Difference{after, CounterEvent::Reset} : Difference{0, CounterEvent::Dropped};
    if (after >= before) {
        const std::uint64_t d = after - before;
        return d <= most ? Difference{d, CounterEvent::Steady} : Difference{0, CounterEvent::Dropped};
    }
    // Lower than before: unsigned arithmetic gives the difference across 2^64.
    const std::uint64_t wrapped = after - before;
    if (before >= kTopHalf && wrapped <= most)
        return {wrapped, CounterEvent::Wrapped};
    return after <= most ? Difference{after, CounterEvent::Reset} : Difference{0, CounterEvent::Dropped};
}

// The more telling of two directions' events.
CounterEvent worse(CounterEvent a, CounterEvent b) { return std::max(a, b); }

} // namespace

StepResult stepCounters(const std::optional<CounterState> &last, int ifindex, std::uint64_t rx,
                        std::uint64_t tx, const SampleTime &now)
{
    StepResult result;
    result.next = CounterState{ifindex, rx, tx, now};
    if (!last)
        return result;

    const bool sameBoot = last->at.bootId.isEmpty() || now.bootId.isEmpty()
                              ? now.sinceBoot >= last->at.sinceBoot
                              : last->at.bootId == now.bootId;
    const bool restarted = !sameBoot || last->ifindex != ifindex;

    // The span the traffic belongs to ends at the sample. On the same boot it is as long as the
    // boot clock says; after a reboot it starts at the boot or at the last sample, the later.
    std::int64_t from;
    std::int64_t elapsed;
    if (sameBoot) {
        elapsed = std::max<std::int64_t>(now.sinceBoot - last->at.sinceBoot, 0);
        from = now.wall - elapsed;
    } else {
        from = std::min(std::max(now.wall - now.sinceBoot, last->at.wall), now.wall);
        elapsed = std::max<std::int64_t>(now.sinceBoot, 0);
    }

    const Difference in = difference(last->rx, rx, restarted, elapsed);
    const Difference out = difference(last->tx, tx, restarted, elapsed);
    result.event = worse(in.event, out.event);
    if (in.bytes || out.bytes)
        result.increment = Increment{from, now.wall, in.bytes, out.bytes};
    return result;
}

} // namespace history
