#pragma once

#include <deque>
#include <map>
#include <optional>

namespace tools {

// Which port a scan probes next. Ports go out once each, from the lower bound up to the upper
// bound and never beyond; a port given back after a local shortage (no free local port, file
// handle or buffer) goes out again first, a few times at most. The scan is over when every port
// has been handed out and the last attempt in flight has ended.
class PortScanSchedule {
public:
    static constexpr int kMaxTries = 3;

    PortScanSchedule(int lower, int upper) : m_lower(lower), m_upper(upper), m_next(lower) {}

    // The next port to probe, counted in flight; none when nothing is left to hand out.
    std::optional<int> take();
    // The attempt on a taken port has ended.
    void finish() { --m_inFlight; }
    // The attempt on `port` ended for a reason of this machine: probe it again later, unless it
    // has had its tries; then it counts as not probed.
    void giveBack(int port);
    // Ports given up after their tries: neither open nor closed as far as the scan knows.
    int notProbed() const { return m_notProbed; }

    bool finished() const { return m_inFlight == 0 && m_retry.empty() && m_next > m_upper; }
    int inFlight() const { return m_inFlight; }
    // The next port never handed out yet (one past the upper bound at the end).
    int currentPort() const { return m_next; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }

private:
    int m_lower;
    int m_upper;
    int m_next;
    int m_inFlight = 0;
    int m_notProbed = 0;
    std::deque<int> m_retry;
    std::map<int, int> m_tries; // ports given back, and how often
};

} // namespace tools
