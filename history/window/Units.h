#pragma once

#include "core/NumberPicture.h"

#include <cstdint>

namespace units {

// Bytes as the monitor shows its totals: kilobytes with grouped thousands, "1,234 KB".
inline QString kilobytes(double bytes)
{
    return core::formatNumber(bytes / 1024.0, QStringLiteral("###,###,###,###,##0 KB"));
}

} // namespace units
