#include "history/Recorder.h"

#include <QFile>

#include <time.h>

namespace history {

SampleTime systemSampleTime()
{
    SampleTime t;
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    t.sinceBoot = boot.tv_sec;
    t.wall = std::int64_t(::time(nullptr));
    QFile id(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (id.open(QIODevice::ReadOnly))
        t.bootId = id.readAll().trimmed();
    return t;
}

Recorder::Recorder(platform::InterfaceTable &table, TrafficStore &store, Clock clock)
    : m_table(table), m_store(store), m_clock(std::move(clock))
{
}

platform::Status Recorder::start()
{
    auto states = m_store.counterStates();
    if (!states)
        return states.error();
    m_states = std::move(states).value();
    return platform::ok();
}

platform::Status Recorder::sample()
{
    auto rows = m_table.read();
    if (!rows)
        return rows.error();
    const SampleTime now = m_clock();

    std::vector<InterfaceUpdate> updates;
    updates.reserve(rows->size());
    for (const platform::InterfaceRow &row : *rows) {
        const auto known = m_states.find(row.name);
        const std::optional<CounterState> last =
            known == m_states.end() ? std::nullopt : std::optional<CounterState>(known->second);
        StepResult step = stepCounters(last, row.index, row.inOctets, row.outOctets, now);
        InterfaceUpdate u{row.name, step.next, {}};
        if (step.increment)
            u.slices = sliceIncrement(*step.increment, now.wall);
        updates.push_back(std::move(u));
    }
    if (platform::Status committed = m_store.commit(updates, now.wall); !committed)
        return committed;
    for (const InterfaceUpdate &u : updates)
        m_states.insert_or_assign(u.name, u.next);
    return platform::ok();
}

} // namespace history
