#pragma once

#include "platform/NetworkConfiguration.h"
#include "platform/linux/netlink/RtnetlinkDumps.h"

#include <QString>
#include <QStringList>

namespace platform {

// The network set-up of the calling thread's network namespace.
//
// Host name: gethostname. DNS servers: /etc/resolv.conf, or, when it names only the local stub of
// systemd-resolved, the upstream servers resolved writes to its own resolv.conf. Linux has no
// NetBIOS: node type 0, empty scope, no WINS proxy, no DNS for NetBIOS. IP routing:
// net.ipv4.ip_forward.
//
// Adapters: every link (rtnetlink), in index order, with its IPv4 addresses, the default gateway of
// the main table through it, and its lease: from a dhclient lease file (dhclient, or
// NetworkManager's dhclient back end) where one names the interface, else from the kernel's
// lifetime of a dynamic address (set by every DHCP client: NetworkManager, systemd-networkd) with
// no server. An adapter is DHCP-enabled when it has a lease or an address that is not permanent.
// Not thread-safe.
class LinuxNetworkConfiguration final : public NetworkConfiguration {
public:
    struct Files {
        QString resolvConf = QStringLiteral("/etc/resolv.conf");
        QString resolvedUpstream = QStringLiteral("/run/systemd/resolve/resolv.conf");
        QString ipForward = QStringLiteral("/proc/sys/net/ipv4/ip_forward");
        // Folders searched for *.lease and *.leases files.
        QStringList leaseFolders{QStringLiteral("/var/lib/dhcp"), QStringLiteral("/var/lib/dhclient"),
                                 QStringLiteral("/var/lib/NetworkManager")};
    };

    LinuxNetworkConfiguration();
    explicit LinuxNetworkConfiguration(Files files);

    Result<FixedInformation> fixedInformation() override;
    Result<std::vector<AdapterInformation>> adapters() override;

private:
    Files m_files;
    RtnetlinkDumps m_dumps;
};

// "a.b.c.d" of four address bytes as the kernel sends them; empty for any other length.
QString dottedAddress(const QByteArray &bytes);
// The dotted mask of a prefix length (24 -> 255.255.255.0).
QString dottedMask(int prefixLength);

} // namespace platform
