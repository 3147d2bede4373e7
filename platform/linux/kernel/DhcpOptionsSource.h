#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The options of the IPv4 DHCP lease that a network manager holds for an interface it configured,
// by the manager's option names. Empty where no manager runs, it does not handle the interface, or
// the interface has no lease.
class DhcpOptionsSource {
public:
    virtual ~DhcpOptionsSource() = default;
    virtual QHash<QString, QString> dhcp4Options(const QString &interfaceName) = 0;
};

} // namespace platform
