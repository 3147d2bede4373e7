// The library's own connection to the X server, opened from DISPLAY. X errors on it never end
// the caller's process: Xlib has one error handler per process, so the library installs a
// chaining handler that counts errors on its own connections and hands every other error to
// the handler that was there before (by default Xlib's, which exits).
#pragma once

#include <X11/Xlib.h>

namespace wanlume {

class XConnection {
public:
    XConnection();
    ~XConnection() { close(); }
    // Waits for the server to take everything sent, then closes the connection: the server
    // frees every resource made on it. ok() is false afterwards.
    void close();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool ok() const { return display_ != nullptr; }
    Display *display() const { return display_; }

    // Waits for the server to answer everything sent so far; true when any request sent since
    // the connection opened (or since the last call) failed.
    bool failedSinceLast();

    // Puts the previous handler back if ours is still the installed one (library unload).
    static void uninstallHandler();

private:
    Display *display_ = nullptr;
    int slot_ = -1;
};

} // namespace wanlume
