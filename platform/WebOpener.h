#pragma once

#include "platform/Result.h"

#include <QUrl>

#include <functional>

namespace platform {

// Hands web addresses to the user's browser.
class WebOpener {
public:
    // How the hand-over ended: ok, or why no program took the address (none is installed, the
    // opener refused it, the program failed). Runs on the event loop, perhaps inside open().
    using Finished = std::function<void(const Status &)>;

    virtual ~WebOpener() = default;
    // Whether this machine has a program that passes addresses on to the browser at all.
    virtual bool available() const = 0;
    // Passes the address on. Nothing waits for the browser.
    virtual void open(const QUrl &address, Finished finished) = 0;
};

} // namespace platform
