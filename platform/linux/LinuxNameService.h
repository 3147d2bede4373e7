#pragma once

#include "platform/NameService.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// Host lookups through the C library's resolver (getaddrinfo for IPv4 only, getnameinfo), each on
// a thread of its own so that a silent resolver never holds the caller. A lookup that has not
// answered by the deadline is answered with LookupTryAgain; its thread finishes on its own and
// its late result is dropped. Callbacks run on the caller's thread; the context object must live
// on that thread.
class LinuxNameService final : public NameService {
public:
    // The blocking lookups, run on a worker thread. Replaceable so tests can stand in for a
    // resolver without sending queries.
    struct Resolver {
        std::function<HostLookup(const QByteArray &name)> forward;
        std::function<HostLookup(std::uint32_t address)> reverse;
    };

    explicit LinuxNameService(std::chrono::milliseconds deadline = std::chrono::seconds(10),
                              Resolver resolver = systemResolver());

    // A dotted-decimal address is answered without a query (still through the callback, later).
    void lookupName(const QString &name, QObject *context, Callback done) override;
    void lookupAddress(std::uint32_t address, QObject *context, Callback done) override;

    static Resolver systemResolver();
    // The blocking lookups of systemResolver().
    static HostLookup resolveName(const QByteArray &name);
    static HostLookup resolveAddress(std::uint32_t address);
    // LookupError number for a getaddrinfo/getnameinfo result code (0 → LookupOk).
    static int lookupErrorFor(int gaiCode);

private:
    void runLater(std::function<HostLookup()> work, QObject *context, Callback done);

    std::chrono::milliseconds m_deadline;
    Resolver m_resolver;
};

} // namespace platform
