#pragma once

#include "history/TrafficStep.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace history {

// Where a slice of traffic is added: its 5-minute and hourly rows (start, seconds since the
// epoch, aligned to the local clock's 5 minutes and hours) and its local day and month
// ("2026-03-29", "2026-03"). Days and months follow the time zone in force at the slice, so a
// change of offset (summer time, a move) never puts traffic on the wrong date.
struct Slice {
    std::optional<std::int64_t> fiveMinute; // none for slices older than the 5-minute rows keep
    std::int64_t hour = 0;
    QString day;
    QString month;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

// How long 5-minute rows are kept; traffic older than this is sliced by the hour.
inline constexpr std::int64_t kFiveMinuteKeep = 2 * 86400;

// The local time zone's offset from UTC at t, in seconds.
std::int64_t utcOffsetAt(std::int64_t t);
std::int64_t fiveMinuteStart(std::int64_t t);
std::int64_t hourStart(std::int64_t t);
QString localDay(std::int64_t t);
QString localMonth(std::int64_t t);

// Spreads an increment evenly over the span it covers: by local 5-minute slots within
// kFiveMinuteKeep of `now`, by local hours before that. The slices' bytes add up exactly to the
// increment's. A span of no length is one slice at its end.
std::vector<Slice> sliceIncrement(const Increment &increment, std::int64_t now);

} // namespace history
