#include "platform/linux/kernel/NetworkManagerDhcp.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>


namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");

} // namespace

NetworkManagerDhcp::NetworkManagerDhcp() = default;

NetworkManagerDhcp::NetworkManagerDhcp(QDBusConnection bus, std::chrono::milliseconds timeout)
    : m_bus(std::move(bus)), m_timeoutMs(int(timeout.count()))
{
}

QHash<QString, QString> NetworkManagerDhcp::dhcp4Options(const QString &interfaceName)
{
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    if (!m_bus->isConnected())
        return {};
    QDBusMessage running = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    running << kService;
    const QDBusReply<bool> owned = m_bus->call(running, QDBus::Block, m_timeoutMs);
    if (!owned.isValid() || !owned.value())
        return {}; // NetworkManager does not run

    const auto property = [this](const QString &path, const QString &interface, const QString &name) -> QVariant {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << interface << name;
        const QDBusReply<QDBusVariant> reply = m_bus->call(get, QDBus::Block, m_timeoutMs);
        return reply.isValid() ? reply.value().variant() : QVariant();
    };

    QDBusMessage find = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/NetworkManager"), kService,
                                                       QStringLiteral("GetDeviceByIpIface"));
    find << interfaceName;
    const QDBusReply<QDBusObjectPath> device = m_bus->call(find, QDBus::Block, m_timeoutMs);
    if (!device.isValid())
        return {}; // not a device NetworkManager knows
    const QVariant config = property(device.value().path(), QStringLiteral("org.freedesktop.NetworkManager.Device"),
                                     QStringLiteral("Dhcp4Config"));
    const QString configPath = qvariant_cast<QDBusObjectPath>(config).path();
    if (configPath.isEmpty() || configPath == QLatin1String("/"))
        return {}; // no DHCP on the device
    const QVariant options = property(configPath, QStringLiteral("org.freedesktop.NetworkManager.DHCP4Config"),
                                      QStringLiteral("Options"));
    if (!options.canConvert<QDBusArgument>())
        return {};
    const QVariantMap map = qdbus_cast<QVariantMap>(options.value<QDBusArgument>());
    QHash<QString, QString> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

} // namespace platform
