#pragma once

// Pure functions over the resolver configuration and DHCP lease files: no I/O, no state.

#include <QByteArrayView>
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
    QString server;             // option dhcp-server-identifier
    std::int64_t obtained = 0;  // seconds since 1970 UTC; 0 when unknown
    std::int64_t expires = 0;   // 0 when the lease never expires or the file does not say
};

// Blocks "lease { interface "eth0"; option dhcp-server-identifier A; option dhcp-lease-time N;
// expire W YYYY/MM/DD HH:MM:SS; }" (UTC), or "expire epoch N;", or "expire never;". The lease was
// obtained its lease time before it expires. The last block of the interface wins.
std::optional<DhcpLease> parseDhclientLeases(QByteArrayView text, const QString &interfaceName);

} // namespace platform
