#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {

// The numbers of interfaces, IPv4 addresses and IPv4 routes of the main table, counted on a
// thread of its own: a namespace with half a million routes takes a quarter of a second of CPU to
// dump, which must never hold the caller's window. Counts are paced by their own cost: the next
// starts no sooner than `pace` times the CPU time the last one took, so counting costs at most
// about 1/pace of one core, and small tables are counted afresh at every ask.
class TableCounter {
public:
    struct Counts {
        std::int64_t links = 0;
        std::int64_t addresses = 0;
        std::int64_t routes = 0;
    };

    explicit TableCounter(int pace = 200, std::chrono::milliseconds firstWait = std::chrono::milliseconds(40));
    ~TableCounter(); // waits for a count in progress
    TableCounter(const TableCounter &) = delete;
    TableCounter &operator=(const TableCounter &) = delete;

    // The latest counts (a table that cannot be read counts 0), starting a fresh count when one is
    // due. The first call counts the calling thread's network namespace, and waits up to
    // `firstWait` for that first count. Called from one thread.
    Counts latest();

    // Counts finished so far.
    int countsMade() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
