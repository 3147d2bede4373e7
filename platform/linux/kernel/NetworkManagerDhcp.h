#pragma once

#include "platform/linux/kernel/DhcpOptionsSource.h"

#include <QDBusConnection>

#include <chrono>

namespace platform {

// The DHCP options NetworkManager keeps for a device (its internal client writes no lease file a
// program could read): the Options of the device's DHCP4Config, over D-Bus. A bus without
// NetworkManager costs one name query and no waiting; each call waits at most `timeout`.
class NetworkManagerDhcp final : public DhcpOptionsSource {
public:
    explicit NetworkManagerDhcp(QDBusConnection bus = QDBusConnection::systemBus(),
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

    QHash<QString, QString> dhcp4Options(const QString &interfaceName) override;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace platform
