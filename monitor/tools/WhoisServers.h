#pragma once

#include <QString>

#include <cstdint>

namespace tools {

struct WhoisServer {
    QString host;
    std::uint16_t port = 43;
};

// The whois servers the domain lookup asks: one for names under .tr, one for everything else.
// Tests hand the window a table of stand-ins.
struct WhoisServers {
    WhoisServer tr{QStringLiteral("whois.trabis.gov.tr"), 43}; // the .tr registry's server since 2023
    WhoisServer general{QStringLiteral("whois.verisign-grs.com"), 43};

    // The server for a name: `tr` when its last three characters are exactly ".tr" (case matters).
    const WhoisServer &serverFor(const QString &name) const
    {
        return name.endsWith(QStringLiteral(".tr"), Qt::CaseSensitive) ? tr : general;
    }
};

} // namespace tools
