#pragma once

#include "tuner/apply/ApplyProtocol.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tuner {

// The tuner's parameter set as Linux takes it (the README's table says why each row maps as it
// does). A value left out is not applied.
struct SystemParameters {
    std::optional<int> mtu;
    std::optional<qint64> receiveWindow;      // RWIN, bytes
    std::optional<int> ttl;
    std::optional<bool> pathMtuDiscovery;     // chkMTU
    std::optional<bool> selectiveAcks;        // Check1
    std::optional<bool> shorterRetries;       // Check2
};

// tcp_retries2 for the clear box (the kernel's own default: about 15 minutes before a silent peer is
// given up) and for the checked one (RFC 1122's floor of 100 seconds: no outage shorter than that
// drops a connection).
constexpr long long kRetries2Default = 15;
constexpr long long kRetries2Shorter = 8;

// The kernel's TCP receive buffers (min, default, max) for a receive window. A fresh connection
// advertises about half its buffer (the rest is kept for the kernel's own overhead), so the default
// buffer is twice the window; min and max stay the system's own (`base`), widened only where the
// new default lies outside them.
std::vector<long long> receiveBuffers(qint64 receiveWindow, const std::vector<long long> &base);

// The request for `links` (names of links present now; loopback and links with names the helper
// cannot take are left out here, links that are down by the helper). `rmemBase` is the system's
// tcp_rmem before the tuner changed it.
apply::Request systemRequest(const SystemParameters &parameters, const QStringList &links,
                             const std::vector<long long> &rmemBase);

} // namespace tuner
