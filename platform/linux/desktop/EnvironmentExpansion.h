#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace platform {

// The value of one environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<QByteArray>(const QByteArray &name)>;

// Expands %NAME% references in `source` (up to its first NUL). A name `lookup` knows is replaced by
// its value; an unknown or empty name stays as written, and its closing % may open the next
// reference ("%NOPE%HOME%" keeps "%NOPE" and expands "%HOME%"). A % without a closing one stays.
// Writes the expansion and a NUL into `output` when it fits; returns the bytes needed, NUL included,
// and writes nothing when that exceeds output.size().
std::uint32_t expandEnvironmentStrings(QByteArrayView source, std::span<char> output,
                                       const EnvironmentLookup &lookup);

// The process environment: the exact name first, then a name that differs only in ASCII case, as
// programs written for case-blind environments expect (%systemroot% finds SystemRoot).
std::optional<QByteArray> processEnvironmentValue(const QByteArray &name);

} // namespace platform
