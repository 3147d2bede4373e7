#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tools {

// A strict dotted-quad IPv4 address ("10.0.0.1": four decimal numbers 0-255, nothing else), in
// host byte order; anything else is no address.
std::optional<std::uint32_t> parseDotted(const QString &text);

} // namespace tools
