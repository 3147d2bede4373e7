#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// A few threads for blocking lookups. Threads start when work waits and none is idle, never more
// than the limit, and end after a while without work. The pool may be destroyed while jobs
// block; their threads finish the job at hand and end, and queued jobs are dropped unrun.
class LookupPool {
public:
    explicit LookupPool(int maxThreads, std::chrono::milliseconds idleExpiry = std::chrono::seconds(30));
    ~LookupPool();
    LookupPool(const LookupPool &) = delete;
    LookupPool &operator=(const LookupPool &) = delete;

    // Runs job on a pool thread, in the order submitted.
    void submit(std::function<void()> job);

    int maxThreads() const;
    // Pool threads alive now (running a job or idle).
    int threadsAlive() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
