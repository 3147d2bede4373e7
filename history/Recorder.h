#pragma once

#include "history/TrafficStore.h"
#include "platform/InterfaceTable.h"

#include <functional>
#include <map>

namespace history {

// The boot id, boot clock and calendar time of this machine now.
SampleTime systemSampleTime();

// Samples every interface's counters and stores the traffic since the previous sample.
class Recorder {
public:
    using Clock = std::function<SampleTime()>;

    Recorder(platform::InterfaceTable &table, TrafficStore &store, Clock clock = systemSampleTime);

    // Loads the counters the store kept; call once before the first sample.
    platform::Status start();
    // One sample of every interface, committed as one transaction. On failure nothing of it is
    // kept and the next sample counts from the last committed counters, so no traffic is lost.
    platform::Status sample();

private:
    platform::InterfaceTable &m_table;
    TrafficStore &m_store;
    Clock m_clock;
    std::map<QString, CounterState> m_states;
};

} // namespace history
