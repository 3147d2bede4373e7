#pragma once

#include "platform/linux/kernel/DhcpOptionsSource.h"

#include <QStringList>

namespace fakes {

// A network manager's DHCP options, per interface, as the test sets them.
class FakeDhcpOptionsSource final : public platform::DhcpOptionsSource {
public:
    QHash<QString, QString> dhcp4Options(const QString &interfaceName) override
    {
        asked << interfaceName;
        return options.value(interfaceName);
    }

    QHash<QString, QHash<QString, QString>> options;
    QStringList asked;
};

} // namespace fakes
