#pragma once

#include "platform/EchoService.h"
#include "platform/NameService.h"

namespace tools {

// The platform services the network tools need. The monitor's main owns the services and
// hands this to the tools launcher; they must outlive every tool window.
struct ToolServices {
    platform::EchoService &echo;
    platform::NameService &names;
};

} // namespace tools
