#pragma once

#include "platform/EchoService.h"
#include "platform/NameService.h"
#include "platform/WebOpener.h"

namespace tools {

// The platform services the network tools need. The monitor's main owns the services and
// hands this to the tools launcher; they must outlive every tool window.
struct ToolServices {
    platform::EchoService &echo;
    platform::NameService &names;
    platform::WebOpener &web; // the launcher's site link
};

} // namespace tools
