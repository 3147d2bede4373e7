#pragma once

#include <cstdint>

namespace platform {

// A clock that never goes back, for measuring intervals. Microseconds from an arbitrary origin.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::int64_t nowMicroseconds() const = 0;
};

} // namespace platform
