#pragma once

#include "core/ProgramIdentity.h"

namespace tuner {

// The tuner's program name (its lock, cache and configuration folders are named after it), the
// title of its message boxes, and its desktop entry, qelvor.desktop.
inline constexpr core::ProgramIdentity kIdentity{"qelvor", "Swiftane", "qelvor"};

} // namespace tuner
