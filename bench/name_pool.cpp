// Many reverse lookups of a few addresses through the name service: all asked at once, straight
// and through one ReverseLookupRun. Prints the time, the lookups that reached the resolver and
// the most threads the process had meanwhile. Run where the addresses are answered from a local
// hosts file only (see name_pool.bench.sh). Prints figures; asserts nothing.
#include "platform/ReverseLookupRun.h"
#include "platform/linux/names/LinuxNameService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int processThreads()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// The most threads of this process while it lives, sampled every millisecond (itself not counted).
class ThreadSampler {
public:
    ThreadSampler()
        : m_thread([this] {
              while (!m_stop) {
                  const int now = processThreads() - 1;
                  if (now > m_most)
                      m_most = now;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~ThreadSampler() { stop(); }
    int stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_most;
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_most = 0;
    std::thread m_thread;
};

struct Figures {
    double ms = 0;
    int mostThreads = 0;
    int failed = 0;
};

template <typename Ask>
Figures askAll(int lookups, int distinct, std::uint32_t first, Ask ask)
{
    QEventLoop loop;
    int answered = 0;
    Figures f;
    ThreadSampler sampler;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < lookups; ++i) {
        ask(first + std::uint32_t(i % distinct), &loop, [&](const platform::HostLookup &r) {
            if (r.error != platform::LookupOk)
                ++f.failed;
            if (++answered == lookups)
                loop.quit();
        });
    }
    if (answered < lookups)
        loop.exec();
    f.ms = double(clock.nsecsElapsed()) / 1e6;
    f.mostThreads = sampler.stop();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lookups = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int distinct = argc > 2 ? std::atoi(argv[2]) : 50;
    const std::uint32_t first = 0x7f000001;   // 127.0.0.1 onwards

    platform::LinuxNameService names;
    const int before = processThreads();
    std::printf("%d reverse lookups of %d addresses from 127.0.0.1, pool of %d threads; "
                "threads of the process before: %d\n",
                lookups, distinct, platform::LinuxNameService::DefaultThreads, before);

    const Figures straight = askAll(lookups, distinct, first, [&](std::uint32_t a, QObject *c, auto done) {
        names.lookupAddress(a, c, done);
    });
    std::printf("straight to the service: %.1f ms, %d resolver lookups, %d failed, most threads %d "
                "(pool threads %d)\n",
                straight.ms, lookups, straight.failed, straight.mostThreads, straight.mostThreads - before);

    platform::ReverseLookupRun run(names);
    const Figures kept = askAll(lookups, distinct, first, [&](std::uint32_t a, QObject *c, auto done) {
        run.lookupAddress(a, c, done);
    });
    std::printf("through one run:         %.1f ms, %lld resolver lookups, %d failed, most threads %d "
                "(pool threads %d)\n",
                kept.ms, static_cast<long long>(run.addressesAsked()), kept.failed, kept.mostThreads,
                kept.mostThreads - before);
    return 0;
}
