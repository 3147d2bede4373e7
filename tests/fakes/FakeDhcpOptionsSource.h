#pragma once

#include "platform/linux/kernel/DhcpOptionsSource.h"

#include <QStringList>
#include <QThread>

namespace fakes {

// A network manager's DHCP options, per interface, as the test sets them.
class FakeDhcpOptionsSource final : public platform::DhcpOptionsSource {
public:
    QHash<QString, QString> dhcp4Options(const QString &interfaceName) override
    {
        asked << interfaceName;
        askedOn = QThread::currentThread();
        return options.value(interfaceName);
    }

    QHash<QString, QHash<QString, QString>> options;
    QStringList asked;
    QThread *askedOn = nullptr; // the thread of the last ask
};

} // namespace fakes
