#include "tuner/SystemSettings.h"

#include <algorithm>
#include <climits>

namespace tuner {

std::vector<long long> receiveBuffers(qint64 receiveWindow, const std::vector<long long> &base)
{
    const long long buffer = std::clamp<long long>(2 * receiveWindow, 1, INT_MAX);
    const long long min = base.size() == 3 ? base[0] : 4096;
    const long long max = base.size() == 3 ? base[2] : 6291456;
    return {std::min(min, buffer), buffer, std::max(max, buffer)};
}

apply::Request systemRequest(const SystemParameters &p, const QStringList &links, const std::vector<long long> &rmemBase)
{
    apply::Request request;
    const auto set = [&request](const std::string &key, std::vector<long long> values, const std::string &link = {}) {
        request.settings.push_back({key, link, std::move(values), 0});
    };
    if (p.receiveWindow)
        set("net.ipv4.tcp_rmem", receiveBuffers(*p.receiveWindow, rmemBase));
    if (p.ttl) {
        const long long ttl = std::clamp(*p.ttl, 1, 255);
        set("net.ipv4.ip_default_ttl", {ttl});
        set("net.ipv6.conf.all.hop_limit", {ttl});
        set("net.ipv6.conf.default.hop_limit", {ttl});
    }
    if (p.pathMtuDiscovery)
        set("net.ipv4.ip_no_pmtu_disc", {*p.pathMtuDiscovery ? 0 : 1});
    if (p.selectiveAcks)
        set("net.ipv4.tcp_sack", {*p.selectiveAcks ? 1 : 0});
    if (p.shorterRetries)
        set("net.ipv4.tcp_retries2", {*p.shorterRetries ? kRetries2Shorter : kRetries2Default});

    for (const QString &name : links) {
        const std::string link = name.toStdString();
        if (!apply::validLinkName(link))
            continue;
        if (p.mtu)
            request.mtus.push_back({link, std::clamp(*p.mtu, apply::MinMtu, apply::MaxMtu), 0});
        const std::string key = "net.ipv6.conf." + link + ".hop_limit";
        if (p.ttl && apply::findSetting(key))
            set(key, {std::clamp(*p.ttl, 1, 255)}, link);
    }
    return request;
}

} // namespace tuner
