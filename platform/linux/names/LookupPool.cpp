#include "platform/linux/names/LookupPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

struct LookupPool::State {
    const int maxThreads;
    const std::chrono::milliseconds idleExpiry;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    int alive = 0;
    int idle = 0;
    bool stopping = false;

    State(int max, std::chrono::milliseconds expiry) : maxThreads(max), idleExpiry(expiry) {}

    // The body of one pool thread. It holds the state, so it may outlive the pool.
    static void serve(const std::shared_ptr<State> &self)
    {
        std::unique_lock lock(self->mutex);
        for (;;) {
            if (self->queue.empty() && !self->stopping) {
                ++self->idle;
                const bool woke = self->wake.wait_for(lock, self->idleExpiry, [&] {
                    return !self->queue.empty() || self->stopping;
                });
                --self->idle;
                if (!woke)
                    break;   // idle too long
            }
            if (self->stopping || self->queue.empty())
                break;
            std::function<void()> job = std::move(self->queue.front());
            self->queue.pop_front();
            lock.unlock();
            job();
            job = {};        // release what the job holds before taking the lock again
            lock.lock();
        }
        --self->alive;
    }
};

LookupPool::LookupPool(int maxThreads, std::chrono::milliseconds idleExpiry)
    : m_state(std::make_shared<State>(std::max(maxThreads, 1), idleExpiry))
{
}

LookupPool::~LookupPool()
{
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    m_state->queue.clear();
    m_state->wake.notify_all();
}

void LookupPool::submit(std::function<void()> job)
{
    std::lock_guard lock(m_state->mutex);
    m_state->queue.push_back(std::move(job));
    // Idle threads take the queue first; a new thread only for what they cannot take.
    if (size_t(m_state->idle) < m_state->queue.size() && m_state->alive < m_state->maxThreads) {
        try {
            std::thread(&State::serve, m_state).detach();
            ++m_state->alive;
        } catch (const std::system_error &) {
            // No thread to be had now: the threads alive take the job, or its deadline answers.
        }
    }
    m_state->wake.notify_one();
}

int LookupPool::maxThreads() const
{
    return m_state->maxThreads;
}

int LookupPool::threadsAlive() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->alive;
}

} // namespace platform
