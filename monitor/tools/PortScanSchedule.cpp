#include "monitor/tools/PortScanSchedule.h"

namespace tools {

std::optional<int> PortScanSchedule::take()
{
    int port;
    if (!m_retry.empty()) {
        port = m_retry.front();
        m_retry.pop_front();
    } else if (m_next <= m_upper) {
        port = m_next++;
    } else {
        return std::nullopt;
    }
    ++m_inFlight;
    return port;
}

void PortScanSchedule::giveBack(int port)
{
    --m_inFlight;
    if (++m_tries[port] < kMaxTries)
        m_retry.push_back(port);
    else
        ++m_notProbed;
}

} // namespace tools
