#include "platform/linux/kernel/LinuxNetworkConfiguration.h"

#include "platform/linux/kernel/NetworkConfigText.h"
#include "platform/linux/kernel/NetworkManagerDhcp.h"
#include "platform/linux/kernel/ProcProtocolStatistics.h"

#include <QDateTime>
#include <QDir>
#include <QPromise>

#include <linux/if_addr.h>
#include <net/if.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace platform {

QString dottedAddress(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return {};
    const auto b = [&bytes](int i) { return QString::number(static_cast<unsigned char>(bytes[i])); };
    return b(0) + QLatin1Char('.') + b(1) + QLatin1Char('.') + b(2) + QLatin1Char('.') + b(3);
}

std::pair<std::int64_t, std::int64_t> leaseOfDynamicAddress(std::uint32_t updatedCentiseconds, std::uint32_t validSeconds,
                                                            std::int64_t sinceBootCentiseconds, std::int64_t nowMilliseconds)
{
    // The stamp is the low 32 bits of the count: it wraps every 497 days, and so does the
    // difference taken in 32 bits, which stays right while the address was set less than that ago.
    const std::int64_t elapsed = std::uint32_t(std::uint64_t(sinceBootCentiseconds) - updatedCentiseconds);
    const std::int64_t obtained = (nowMilliseconds - elapsed * 10) / 1000;
    return {obtained, obtained + elapsed / 100 + validSeconds};
}

QString dottedMask(int prefixLength)
{
    const std::uint32_t mask = prefixLength <= 0 ? 0 : prefixLength >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength);
    return QStringLiteral("%1.%2.%3.%4").arg(mask >> 24).arg((mask >> 16) & 0xFF).arg((mask >> 8) & 0xFF).arg(mask & 0xFF);
}

namespace {

QStringList serversIn(const QString &path)
{
    const auto text = readWholeFile(path);
    return text ? parseResolvConf(*text) : QStringList();
}

// The newest dhclient lease of the interface over every lease file in the folders, whether
// current or not.
std::optional<DhcpLease> dhclientLease(const QStringList &folders, const QString &interfaceName)
{
    std::optional<DhcpLease> best;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.lease"), QStringLiteral("*.leases")}, QDir::Files)) {
            const auto text = readWholeFile(dir.filePath(name));
            if (!text)
                continue;
            const auto lease = parseDhclientLeases(*text, interfaceName);
            if (lease && (!best || lease->obtained > best->obtained))
                best = lease;
        }
    }
    return best;
}

std::pair<std::int64_t, std::int64_t> leaseOfAddress(const AddressAttributes &address)
{
    timespec monotonic{};
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const std::int64_t sinceBoot = std::int64_t(monotonic.tv_sec) * 100 + monotonic.tv_nsec / 10'000'000;
    return leaseOfDynamicAddress(address.updatedCentiseconds, address.validSeconds, sinceBoot,
                                 QDateTime::currentMSecsSinceEpoch());
}

} // namespace

LinuxNetworkConfiguration::LinuxNetworkConfiguration() : LinuxNetworkConfiguration(Files{})
{
    m_ownDhcpOptions = std::make_unique<NetworkManagerDhcp>();
    m_dhcpOptions = m_ownDhcpOptions.get();
}

LinuxNetworkConfiguration::LinuxNetworkConfiguration(Files files, DhcpOptionsSource *dhcpOptions)
    : m_files(std::move(files)), m_dhcpOptions(dhcpOptions)
{
    m_refresher.setMaxThreadCount(1);
}

LinuxNetworkConfiguration::~LinuxNetworkConfiguration() = default;

QFuture<bool> LinuxNetworkConfiguration::refreshLeases(const QStringList &adapterNames)
{
    if (!m_dhcpOptions)
        return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    m_refresher.start([this, promise, adapterNames] {
        QHash<QString, QHash<QString, QString>> fetched;
        for (const QString &name : adapterNames)
            if (QHash<QString, QString> options = m_dhcpOptions->dhcp4Options(name); !options.isEmpty())
                fetched.insert(name, std::move(options));
        bool changed = false;
        {
            std::lock_guard lock(m_optionsMutex);
            for (const QString &name : adapterNames) {
                const QHash<QString, QString> now = fetched.value(name);
                if (m_managerOptions.value(name) == now)
                    continue;
                changed = true;
                if (now.isEmpty())
                    m_managerOptions.remove(name);
                else
                    m_managerOptions.insert(name, now);
            }
        }
        promise->addResult(changed);
        promise->finish();
    });
    return future;
}

QHash<QString, QString> LinuxNetworkConfiguration::managerOptions(const QString &interfaceName)
{
    std::lock_guard lock(m_optionsMutex);
    return m_managerOptions.value(interfaceName);
}

Result<FixedInformation> LinuxNetworkConfiguration::fixedInformation()
{
    FixedInformation info;
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return Error{errno, QStringLiteral("Cannot read the host name: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    info.hostName = QString::fromLocal8Bit(name);

    info.dnsServers = serversIn(m_files.resolvConf);
    if (onlyLocalStubs(info.dnsServers)) {
        const QStringList upstream = serversIn(m_files.resolvedUpstream);
        if (!upstream.isEmpty())
            info.dnsServers = upstream;
    }
    if (const auto forward = readWholeFile(m_files.ipForward))
        info.enableRouting = forward->trimmed() != "0";
    return info;
}

Result<std::vector<AdapterInformation>> LinuxNetworkConfiguration::adapters()
{
    auto links = m_dumps.links();
    if (!links)
        return links.error();
    auto addresses = m_dumps.addresses(AF_INET);
    if (!addresses)
        return addresses.error();
    auto routes = m_dumps.routes(AF_INET);
    if (!routes)
        return routes.error();

    std::map<int, QString> gateways; // interface index -> first default gateway through it
    for (const RouteAttributes &r : *routes) {
        if (r.table != RT_TABLE_MAIN || r.destinationLength != 0 || r.type != RTN_UNICAST)
            continue;
        if (r.outIndex && !r.gateway.isEmpty())
            gateways.try_emplace(r.outIndex, dottedAddress(r.gateway));
        for (const auto &[index, gateway] : r.hops)
            if (!gateway.isEmpty())
                gateways.try_emplace(index, dottedAddress(gateway));
    }

    std::vector<LinkAttributes> ordered = std::move(links).value();
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.index < b.index; });

    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    std::vector<AdapterInformation> out;
    out.reserve(ordered.size());
    for (const LinkAttributes &link : ordered) {
        if (link.flags & IFF_LOOPBACK)
            continue; // not a network adapter
        const InterfaceRow row = rowFromLink(link);
        AdapterInformation a;
        a.description = row.description;
        a.type = row.type;
        a.address = link.address;
        bool dynamic = false;
        const AddressAttributes *lifetimes = nullptr;
        for (const AddressAttributes &address : *addresses) {
            if (address.index != link.index)
                continue;
            a.addresses.push_back({dottedAddress(address.address), dottedMask(address.prefixLength)});
            if (!(address.flags & IFA_F_PERMANENT) && address.hasCacheInfo && address.validSeconds != 0xFFFFFFFFu) {
                dynamic = true;
                if (!lifetimes)
                    lifetimes = &address;
            }
        }
        if (const auto g = gateways.find(link.index); g != gateways.end())
            a.gateway = g->second;
        QStringList current;
        for (const IpAddressEntry &entry : a.addresses)
            current << entry.address;
        std::optional<DhcpLease> lease = dhclientLease(m_files.leaseFolders, link.name);
        if (!lease || !leaseIsCurrent(*lease, current, now)) {
            lease.reset();
            if (!current.isEmpty())
                lease = leaseFromNetworkManagerOptions(managerOptions(link.name));
            if (lease && !leaseIsCurrent(*lease, current, now))
                lease.reset();
        }
        if (lease) {
            a.dhcpEnabled = true;
            a.dhcpServer = lease->server;
            a.leaseObtained = lease->obtained;
            a.leaseExpires = lease->expires;
        } else if (lifetimes) {
            // The client set the address for the lease's time when it obtained or renewed it.
            a.dhcpEnabled = true;
            std::tie(a.leaseObtained, a.leaseExpires) = leaseOfAddress(*lifetimes);
        }
        a.dhcpEnabled = a.dhcpEnabled || dynamic;
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace platform
