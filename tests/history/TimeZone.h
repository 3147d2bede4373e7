#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <time.h>

// Runs a test under a chosen time zone and restores the machine's afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone) : m_env("TZ", zone) { ::tzset(); }

private:
    struct Restore {
        ~Restore() { ::tzset(); }
    };
    Restore m_restore; // destroyed after m_env has put TZ back
    testing_support::ScopedEnvironment m_env;
};
