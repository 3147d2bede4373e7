#pragma once

#include "platform/linux/kernel/DhcpOptionsSource.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

namespace platform {

// The DHCP options NetworkManager keeps for a device (its internal client writes no lease file a
// program could read): the Options of the device's DHCP4Config, over D-Bus. A bus without
// NetworkManager costs one name query and no waiting; each call waits at most `timeout`.
class NetworkManagerDhcp final : public DhcpOptionsSource {
public:
    // The system bus, connected at the first ask.
    NetworkManagerDhcp();
    explicit NetworkManagerDhcp(QDBusConnection bus, std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

    QHash<QString, QString> dhcp4Options(const QString &interfaceName) override;

private:
    std::optional<QDBusConnection> m_bus;
    int m_timeoutMs = 500;
};

} // namespace platform
