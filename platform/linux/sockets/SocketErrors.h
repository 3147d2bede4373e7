#pragma once

#include "platform/Result.h"

namespace platform {

// The socket error number and description for a Linux errno value: the original platform's
// numbers for the errors the windows tell apart (10048 address in use, 10061 refused, ...),
// anything else its own errno number with the system's text.
Error socketErrorFor(int errnoValue);

} // namespace platform
