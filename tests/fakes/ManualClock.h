#pragma once

#include "platform/MonotonicClock.h"

namespace fakes {

// A monotonic clock the test moves by hand.
class ManualClock final : public platform::MonotonicClock {
public:
    std::int64_t nowMicroseconds() const override { return now; }
    void advanceMs(std::int64_t ms) { now += ms * 1000; }
    std::int64_t now = 1'000'000;
};

} // namespace fakes
