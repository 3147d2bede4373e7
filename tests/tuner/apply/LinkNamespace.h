#pragma once

// A network namespace for the settings helper's tests: a veth pair vA/vB and a tap link tp0 (whose
// MTU tops out at 65521), all up, with readers of its kernel settings and link MTUs. Root only.
#include "tests/platform/linux/TestNamespace.h"

#include <QProcess>
#include <QString>

#include <string>

namespace tuner_testing {

class LinkNamespace : public testsupport::TestNamespace {
public:
    LinkNamespace()
    {
        m_ready = ok() && ip({"link", "add", "vA", "type", "veth", "peer", "name", "vB"}) &&
                  ip({"tuntap", "add", "tp0", "mode", "tap"}) && ip({"link", "set", "vA", "up"}) &&
                  ip({"link", "set", "vB", "up"}) && ip({"link", "set", "tp0", "up"});
    }
    bool ready() const { return m_ready; }

    // A kernel setting ("net.ipv4.tcp_sack") as the namespace reads it, blanks folded; empty when
    // it has no such setting.
    std::string sysctl(const std::string &key) const
    {
        QString path = QStringLiteral("/proc/sys/") + QString::fromStdString(key);
        path.replace(QLatin1Char('.'), QLatin1Char('/'));
        QProcess p;
        p.start(QStringLiteral("ip"), {"netns", "exec", name(), "cat", path});
        p.waitForFinished();
        return p.readAllStandardOutput().simplified().toStdString();
    }
    std::string mtu(const char *link) const
    {
        return ipOutput({"-o", "link", "show", link}).split(' ').value(4).toStdString();
    }

private:
    bool m_ready = false;
};

} // namespace tuner_testing
