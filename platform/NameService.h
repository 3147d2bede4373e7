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
};

} // namespace platform
