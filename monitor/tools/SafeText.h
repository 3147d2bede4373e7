#pragma once

#include <QString>

namespace tools {

// Received text made safe to show: every control character but tab, CR and LF (the C0 set, DEL
// and the C1 set that Latin-1 bytes 0x80-0x9F become) and every format character (Unicode
// category Cf: the bidirectional overrides and isolates that would turn the rest of a line,
// time stamp included, around; zero-width characters) is shown as ".".
class SafeText {
public:
    static QString printable(const QString &text);
};

} // namespace tools
