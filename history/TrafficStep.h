#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace history {

// When a sample was taken. `wall` is the calendar time in seconds since the epoch (it may jump);
// `sinceBoot` counts seconds since the machine started, suspend included, and never jumps;
// `bootId` names the boot (the kernel's random boot id), so a reboot is told from a long pause.
struct SampleTime {
    std::int64_t wall = 0;
    std::int64_t sinceBoot = 0;
    QByteArray bootId;
};

// The last raw counters the recorder saw for one interface name, and when.
struct CounterState {
    int ifindex = 0;
    std::uint64_t rx = 0; // bytes received, the kernel's 64-bit counter
    std::uint64_t tx = 0; // bytes sent
    SampleTime at;
};

// Traffic that happened somewhere in the calendar span [from, to] (seconds since the epoch).
struct Increment {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

enum class CounterEvent {
    First,     // nothing known before: the counters only set the baseline
    Steady,    // both counters grew (or stayed)
    Wrapped,   // a counter passed 2^64 and started again from 0
    Reset,     // the counters started again: reboot, driver reload, interface re-created
    Dropped,   // a difference no link could carry in the time: not counted
};

struct StepResult {
    CounterState next;
    std::optional<Increment> increment; // none when nothing is to be added
    CounterEvent event = CounterEvent::First;
};

// The most bytes per second any link is taken to carry (about 8.8 Tb/s): a difference above
// this over the elapsed time is a broken counter, not traffic.
inline constexpr std::uint64_t kMaxBytesPerSecond = std::uint64_t(1) << 40;

// One interface's step from its last counters to a new sample. Pure: the recorder, the tests and
// the benches feed it.
//
// - The elapsed time comes from the boot clock, so a calendar clock that jumps back or forward
//   neither loses nor invents traffic: the traffic is placed in the calendar span that ends at the
//   sample and is as long as the time that really passed.
// - A new boot id or a new interface index means the counters started again: the new values are
//   the traffic since then, placed after the boot (never in time the machine was off).
// - A counter lower than before on the same boot and index wrapped if it was in the top half
//   and the wrapped difference fits the elapsed time; otherwise it was reset.
StepResult stepCounters(const std::optional<CounterState> &last, int ifindex, std::uint64_t rx,
                        std::uint64_t tx, const SampleTime &now);

} // namespace history
