#pragma once

#include <QUrl>

namespace platform {

// Hands web addresses to the user's browser.
class WebOpener {
public:
    virtual ~WebOpener() = default;
    // Whether this machine has a program that passes addresses on to the browser at all.
    virtual bool available() const = 0;
    // Passes the address on; false when it was refused. Nothing waits for the browser.
    virtual bool open(const QUrl &address) = 0;
};

} // namespace platform
