#pragma once

#include <QString>

#include <variant>

namespace tools {

// A port scan as the scanner's four fields ask for it, checked before anything starts.
struct ScanRequest {
    QString host;    // a host name, a dotted IPv4 address or an IPv6 address
    int lower = 0;   // 1-65535
    int upper = 0;   // lower-65535
    int sockets = 0; // 1-99
};

// A field the user must mend: its control's name and what to tell the user.
struct ScanInputError {
    QString field;
    QString message;
};

// Reads the fields (surrounding spaces ignored). Empty fields get the scanner's own four
// messages, in the order host, lower, upper, sockets; a field that holds something else than
// what it takes gets a message naming the field and what it accepts.
std::variant<ScanRequest, ScanInputError> readScanRequest(const QString &host, const QString &lower,
                                                          const QString &upper, const QString &sockets);

} // namespace tools
