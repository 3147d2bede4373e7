#include "platform/linux/kernel/TableCounter.h"

#include "platform/linux/netlink/RtnetlinkDumps.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <time.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

std::chrono::nanoseconds threadCpuTime()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

} // namespace

struct TableCounter::State {
    const int pace;
    const std::chrono::milliseconds firstWait;
    std::mutex mutex;
    std::condition_variable wake;   // the worker: a count is asked for, or stop
    std::condition_variable counted;
    std::optional<RtnetlinkDumps> dumps; // opened by the first caller, then the worker's alone
    std::thread worker;
    Counts counts;
    int made = 0;
    bool asked = false;
    bool counting = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point nextDue{};

    State(int p, std::chrono::milliseconds w) : pace(p), firstWait(w) {}

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return asked || stopping; });
            if (stopping)
                return;
            asked = false;
            counting = true;
            lock.unlock();
            const auto cpuBefore = threadCpuTime();
            Counts fresh;
            if (auto n = dumps->countLinks())
                fresh.links = *n;
            if (auto n = dumps->countAddresses(AF_INET))
                fresh.addresses = *n;
            if (auto n = dumps->countRoutes(AF_INET, RT_TABLE_MAIN))
                fresh.routes = *n;
            const auto cost = threadCpuTime() - cpuBefore;
            lock.lock();
            counts = fresh;
            ++made;
            counting = false;
            nextDue = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(cost * pace);
            counted.notify_all();
        }
    }
};

TableCounter::TableCounter(int pace, std::chrono::milliseconds firstWait)
    : m_state(std::make_shared<State>(pace, firstWait))
{
}

TableCounter::~TableCounter()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->wake.notify_all();
    }
    if (m_state->worker.joinable())
        m_state->worker.join();
}

TableCounter::Counts TableCounter::latest()
{
    State &s = *m_state;
    std::unique_lock lock(s.mutex);
    if (!s.worker.joinable()) {
        // The socket belongs to the namespace of the thread that opens it: this one's.
        s.dumps.emplace();
        if (!s.dumps->open())
            return {};
        s.asked = true;
        s.worker = std::thread([state = m_state] { state->run(); });
        s.counted.wait_for(lock, s.firstWait, [&s] { return s.made > 0; });
        return s.counts;
    }
    if (!s.counting && !s.asked && std::chrono::steady_clock::now() >= s.nextDue) {
        s.asked = true;
        s.wake.notify_one();
    }
    return s.counts;
}

int TableCounter::countsMade() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->made;
}

} // namespace platform
