#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace platform {

// Host-wide TCP/IP parameters.
struct FixedInformation {
    QString hostName;
    QStringList dnsServers; // in the resolver's order
    int nodeType = 0;       // NetBIOS node type: 1 broadcast, 2 peer to peer, 4 mixed, 8 hybrid; 0 none
    QString scopeId;        // NetBIOS scope
    bool enableRouting = false; // the host forwards IPv4
    bool enableProxy = false;   // WINS proxy
    bool enableDns = false;     // NetBIOS names resolved through DNS
};

struct IpAddressEntry {
    QString address; // dotted
    QString mask;    // dotted
};

// One network adapter.
struct AdapterInformation {
    QString description;
    int type = 1;         // interface type number, as in InterfaceTable.h
    QByteArray address;   // hardware address bytes, as long as the link's
    bool dhcpEnabled = false;
    std::vector<IpAddressEntry> addresses; // IPv4, in the kernel's order
    QString gateway;      // the default gateway through this adapter, empty without one
    QString dhcpServer;
    QString primaryWinsServer;
    QString secondaryWinsServer;
    std::int64_t leaseObtained = 0; // seconds since 1970-01-01 00:00 UTC; 0 without a lease
    std::int64_t leaseExpires = 0;  // the same; 0 when the lease never expires or is unknown
};

// The host's network set-up, read afresh at every call.
class NetworkConfiguration {
public:
    virtual ~NetworkConfiguration() = default;
    virtual Result<FixedInformation> fixedInformation() = 0;
    // Every network adapter (the loopback interface is none), in interface-index order. Asks
    // nothing that may keep the caller waiting: what slower sources say of the leases comes in
    // through refreshLeases().
    virtual Result<std::vector<AdapterInformation>> adapters() = 0;
    // Asks the sources that may take a while (a network manager over D-Bus) about the leases of
    // the adapters named (by description), off the caller's thread; adapters() includes their
    // answers from when the future is finished. Its result: whether the answers changed anything.
    virtual QFuture<bool> refreshLeases(const QStringList &adapterNames)
    {
        Q_UNUSED(adapterNames);
        return QtFuture::makeReadyFuture(false);
    }
};

} // namespace platform
