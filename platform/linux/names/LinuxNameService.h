#pragma once

#include "platform/NameService.h"
#include "platform/linux/names/LookupPool.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// Host lookups through the C library's resolver (getaddrinfo for both families, getnameinfo) on a few
// pool threads, so that a silent resolver never holds the caller and never costs more threads
// than the pools have: one pool for single lookups, one for batches. Every lookup has its deadline from the moment it is asked: one that has not
// answered by then, running or still queued behind slower ones, is answered with LookupTryAgain;
// a late result is dropped, a queued lookup is not run at all. Callbacks run on the caller's
// thread; the context object must live on that thread.
class LinuxNameService final : public NameService {
public:
    // The blocking lookups, run on a worker thread. Replaceable so tests can stand in for a
    // resolver without sending queries.
    struct Resolver {
        std::function<HostLookup(const QByteArray &name)> forward;
        std::function<HostLookup(const IpAddress &address)> reverse;
    };

    static constexpr int DefaultThreads = 4;

    // `threads` for single lookups and as many again for batches (lookupAddresses).
    explicit LinuxNameService(std::chrono::milliseconds deadline = std::chrono::seconds(10),
                              Resolver resolver = systemResolver(), int threads = DefaultThreads);

    // An address literal (dotted quad or IPv6) is answered without a query and without a thread
    // (through the callback, on the next turn of the caller's event loop).
    void lookupName(const QString &name, QObject *context, Callback done) override;
    void lookupAddress(const IpAddress &address, QObject *context, Callback done) override;
    // On the batch threads: a batch never waits behind single lookups, nor they behind it.
    void lookupAddresses(const QList<IpAddress> &addresses, QObject *context, BatchCallback done) override;

    static Resolver systemResolver();
    // The blocking lookups of systemResolver().
    static HostLookup resolveName(const QByteArray &name);
    static HostLookup resolveAddress(const IpAddress &address);
    // LookupError number for a getaddrinfo/getnameinfo result code (0 → LookupOk).
    static int lookupErrorFor(int gaiCode);

    // Pool threads alive now, at most `threads` for single lookups and as many for batches.
    int threadsAlive() const { return m_pool.threadsAlive() + m_batchPool.threadsAlive(); }

private:
    void runLater(LookupPool &pool, std::function<HostLookup()> work, QObject *context, Callback done);

    std::chrono::milliseconds m_deadline;
    Resolver m_resolver;
    LookupPool m_pool;
    LookupPool m_batchPool;
};

} // namespace platform
