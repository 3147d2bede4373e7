#pragma once

#include "platform/NetworkConfiguration.h"
#include "platform/linux/kernel/DhcpOptionsSource.h"
#include "platform/linux/netlink/RtnetlinkDumps.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

// The network set-up of the calling thread's network namespace.
//
// Host name: gethostname. DNS servers: /etc/resolv.conf, or, when it names only the local stub of
// systemd-resolved, the upstream servers resolved writes to its own resolv.conf. Linux has no
// NetBIOS: node type 0, empty scope, no WINS proxy, no DNS for NetBIOS. IP routing:
// net.ipv4.ip_forward.
//
// Adapters: every link (rtnetlink) but the loopback, in index order, with its IPv4 addresses, the
// default gateway of the main table through it, and its lease. The lease is the first current one
// (its address is the adapter's, and it has not expired) of: the newest dhclient lease file entry
// (dhclient, or NetworkManager's dhclient back end), NetworkManager's DHCP options for the device
// (its internal client writes no such file), and last the kernel's lifetime of a dynamic address
// (set by every DHCP client: NetworkManager, systemd-networkd), which knows no server. An adapter
// is DHCP-enabled when it has a lease or an address that is not permanent. NetworkManager's
// options are those the last refreshLeases() fetched (each D-Bus call may wait up to 500 ms, so
// adapters() never asks itself). adapters() and fixedInformation() are for one thread;
// refreshLeases() runs its calls on a thread of this object's, one refresh at a time, and the
// destructor waits for a refresh under way.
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

    // The system's files, and NetworkManager on the system bus.
    LinuxNetworkConfiguration();
    // `dhcpOptions`, when given, outlives this object; without it no manager is asked.
    explicit LinuxNetworkConfiguration(Files files, DhcpOptionsSource *dhcpOptions = nullptr);
    ~LinuxNetworkConfiguration() override;

    Result<FixedInformation> fixedInformation() override;
    Result<std::vector<AdapterInformation>> adapters() override;
    QFuture<bool> refreshLeases(const QStringList &adapterNames) override;

private:
    QHash<QString, QString> managerOptions(const QString &interfaceName);

    Files m_files;
    std::unique_ptr<DhcpOptionsSource> m_ownDhcpOptions;
    DhcpOptionsSource *m_dhcpOptions;
    RtnetlinkDumps m_dumps;
    std::mutex m_optionsMutex;
    QHash<QString, QHash<QString, QString>> m_managerOptions; // by interface, from the last refresh
    QThreadPool m_refresher; // one thread; destroyed first, so it waits for a refresh under way
};

// "a.b.c.d" of four address bytes as the kernel sends them; empty for any other length.
QString dottedAddress(const QByteArray &bytes);
// The dotted mask of a prefix length (24 -> 255.255.255.0).
QString dottedMask(int prefixLength);

// The lease behind a dynamic address, {obtained, expires} in seconds since 1970: the client set the
// address for the lease's time when it obtained or renewed it. The kernel stamps the address with
// the low 32 bits of its count of hundredths of a second since boot (`updatedCentiseconds`) and
// reports the whole seconds of lifetime left (`validSeconds`); `sinceBootCentiseconds` is that
// count now, `nowMilliseconds` the wall clock.
std::pair<std::int64_t, std::int64_t> leaseOfDynamicAddress(std::uint32_t updatedCentiseconds, std::uint32_t validSeconds,
                                                            std::int64_t sinceBootCentiseconds, std::int64_t nowMilliseconds);

} // namespace platform
