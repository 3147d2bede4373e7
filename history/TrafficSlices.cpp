#include "history/TrafficSlices.h"

#include <time.h>

#include <algorithm>

namespace history {

namespace {

tm localTm(std::int64_t t)
{
    const time_t tt = time_t(t);
    tm parts{};
    ::localtime_r(&tt, &parts);
    return parts;
}

std::int64_t alignDown(std::int64_t t, std::int64_t step)
{
    const std::int64_t local = t + utcOffsetAt(t);
    const std::int64_t rem = ((local % step) + step) % step;
    return t - rem;
}

__extension__ typedef unsigned __int128 Wide;

// bytes * part / whole without overflow, rounded down.
std::uint64_t share(std::uint64_t bytes, std::int64_t part, std::int64_t whole)
{
    return std::uint64_t(Wide(bytes) * std::uint64_t(part) / std::uint64_t(whole));
}

} // namespace

std::int64_t utcOffsetAt(std::int64_t t) { return localTm(t).tm_gmtoff; }

std::int64_t fiveMinuteStart(std::int64_t t) { return alignDown(t, 300); }

std::int64_t hourStart(std::int64_t t) { return alignDown(t, 3600); }

QString localDay(std::int64_t t)
{
    const tm p = localTm(t);
    return QString::asprintf("%04d-%02d-%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday);
}

QString localMonth(std::int64_t t)
{
    const tm p = localTm(t);
    return QString::asprintf("%04d-%02d", p.tm_year + 1900, p.tm_mon + 1);
}

std::vector<Slice> sliceIncrement(const Increment &increment, std::int64_t now)
{
    std::vector<Slice> slices;
    const std::int64_t from = std::min(increment.from, increment.to);
    const std::int64_t to = increment.to;
    const std::int64_t fineFrom = now - kFiveMinuteKeep;

    auto add = [&](std::int64_t at, std::uint64_t rx, std::uint64_t tx) {
        Slice s;
        if (at >= fineFrom)
            s.fiveMinute = fiveMinuteStart(at);
        s.hour = hourStart(at);
        s.day = localDay(at);
        s.month = localMonth(at);
        s.rx = rx;
        s.tx = tx;
        // Neighbouring pieces of one row (a span cut at a 5-minute slot inside the same hour
        // beyond the fine range) are merged.
        if (!slices.empty()) {
            Slice &back = slices.back();
            if (back.fiveMinute == s.fiveMinute && back.hour == s.hour && back.day == s.day) {
                back.rx += rx;
                back.tx += tx;
                return;
            }
        }
        slices.push_back(std::move(s));
    };

    if (to <= from) {
        add(to, increment.rx, increment.tx);
        return slices;
    }
    const std::int64_t whole = to - from;
    std::int64_t at = from;
    while (at < to) {
        const std::int64_t step = at >= fineFrom ? 300 : 3600;
        std::int64_t end = alignDown(at, step) + step;
        if (at < fineFrom)
            end = std::min(end, std::max(fineFrom, at + 1));
        end = std::min(end, to);
        // Cumulative shares, so rounding never loses or adds a byte.
        const std::uint64_t rx = share(increment.rx, end - from, whole) - share(increment.rx, at - from, whole);
        const std::uint64_t tx = share(increment.tx, end - from, whole) - share(increment.tx, at - from, whole);
        if (rx || tx)
            add(at, rx, tx);
        at = end;
    }
    return slices;
}

} // namespace history
