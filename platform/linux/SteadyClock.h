#pragma once

#include "platform/MonotonicClock.h"

#include <chrono>

namespace platform {

class SteadyClock final : public MonotonicClock {
public:
    std::int64_t nowMicroseconds() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace platform
