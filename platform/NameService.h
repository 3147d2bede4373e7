#pragma once

#include "platform/IpAddress.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

// Lookup failure numbers the windows show after "Winsock Error ".
enum LookupError : int {
    LookupOk = 0,
    LookupHostNotFound = 11001,
    LookupTryAgain = 11002,
    LookupNoRecovery = 11003,
    LookupNoData = 11004,
};

struct HostLookup {
    int error = LookupOk;
    QString hostName;                   // canonical or reverse name
    QList<IpAddress> addresses;         // in the system's order of preference
};

// Forward and reverse lookups, both address families, that never block the caller's thread. The callback
// runs later on the caller's thread; not at all when its context object is gone. A caller that
// names many addresses in one run keeps their answers with ReverseLookupRun (ReverseLookupRun.h).
class NameService {
public:
    using Callback = std::function<void(const HostLookup &)>;
    virtual ~NameService() = default;
    virtual void lookupName(const QString &name, QObject *context, Callback done) = 0;
    virtual void lookupAddress(const IpAddress &address, QObject *context, Callback done) = 0;

    // Reverse lookups of many addresses for one load (a connection table's). `done` gets each
    // address's answer, under the rules above; destroying the context cancels every lookup of the
    // batch that has not run yet. A service with threads gives batches threads of their own, so a
    // batch stuck on a resolver that never answers cannot hold up another window's lookup.
    using BatchCallback = std::function<void(const IpAddress &address, const HostLookup &)>;
    virtual void lookupAddresses(const QList<IpAddress> &addresses, QObject *context, BatchCallback done)
    {
        for (const IpAddress &address : addresses)
            lookupAddress(address, context, [done, address](const HostLookup &found) { done(address, found); });
    }
};

} // namespace platform
