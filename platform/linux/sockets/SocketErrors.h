#pragma once

#include "platform/Result.h"

namespace platform {

// The socket error number and description for a Linux errno value: the original platform's
// numbers for the errors the windows tell apart (10048 address in use, 10061 refused, ...),
// anything else its own errno number with the system's text.
Error socketErrorFor(int errnoValue);

// A failure to bind `port`: as socketErrorFor, and a refusal of a port below the first port a
// normal user may take (`unprivilegedStart`) says what it takes. A refusal of a higher port has
// another cause (a security module, a filter) and gets no such hint.
Error bindErrorFor(int errnoValue, int port, int unprivilegedStart);

// The first port a normal user may bind in this thread's network namespace
// (net.ipv4.ip_unprivileged_port_start); 1024, the kernel's default, when it cannot be read.
int unprivilegedPortStart();

} // namespace platform
