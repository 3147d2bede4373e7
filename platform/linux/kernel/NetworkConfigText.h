#pragma once

// Pure functions over the resolver configuration and DHCP lease files: no I/O, no state.

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace platform {

// The "nameserver" addresses of a resolv.conf, in order; comments (# and ;) and other lines skipped.
QStringList parseResolvConf(QByteArrayView text);

// True when every server is a local stub of the host's own resolver (127.0.0.53 or 127.0.0.54),
// whose upstream servers are the ones worth showing.
bool onlyLocalStubs(const QStringList &servers);

// The last lease of one interface in a dhclient lease file.
struct DhcpLease {
    QString address;            // the leased address, dotted (fixed-address)
    QString server;             // option dhcp-server-identifier
    std::int64_t obtained = 0;  // seconds since 1970 UTC; 0 when unknown
    std::int64_t expires = 0;   // 0 when the lease never expires or the file does not say
};

// Blocks "lease { interface "eth0"; fixed-address A; option dhcp-server-identifier S;
// option dhcp-lease-time N; expire W YYYY/MM/DD HH:MM:SS; }" (UTC), or "expire epoch N;", or
// "expire never;". The lease was obtained its lease time before it expires. The last block of the
// interface wins. Comments run from # to the end of the line; inside quotes a backslash escapes
// the next character.
std::optional<DhcpLease> parseDhclientLeases(QByteArrayView text, const QString &interfaceName);

// The lease in NetworkManager's DHCP options for a device: "ip_address", "dhcp_server_identifier",
// "dhcp_lease_time" (seconds) and "expiry" (seconds since 1970; absent when the lease never
// expires). Nothing without an address.
std::optional<DhcpLease> leaseFromNetworkManagerOptions(const QHash<QString, QString> &options);

// Whether a lease is the one an adapter holds now: its address is one of the adapter's current
// addresses, and it has not expired by `now` (seconds since 1970; a lease that never expires
// has `expires` 0). A lease file keeps old leases long after an adapter was made static.
bool leaseIsCurrent(const DhcpLease &lease, const QStringList &currentAddresses, std::int64_t now);

} // namespace platform
