#include "monitor/tools/DottedAddress.h"

#include <QStringList>

namespace tools {

std::optional<std::uint32_t> parseDotted(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t address = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 10);
        // toUInt takes signs and spaces; an address part is one to three digits.
        if (!ok || part.isEmpty() || part.size() > 3 || !part.front().isDigit() || !part.back().isDigit() || byte > 255)
            return std::nullopt;
        address = (address << 8) | byte;
    }
    return address;
}

} // namespace tools
