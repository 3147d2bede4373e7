// Confines mouse input on the display to one window's rectangle, for every process.
//
// A full-screen, override-redirect, input-only "blocker" window sits above all others; its
// input region is the screen minus the rectangle (bounds inclusive), and it stops button and
// motion events from propagating, so presses, releases and motion outside the rectangle reach
// nobody. The blocker owns a per-screen selection and names the confined window in a property:
// that is the display-wide record every process reads. The blocker lives on this object's own
// connection, so closing it (destruction, library unload, even a crash of the process) removes
// the blocker and the record together. A thread re-raises the blocker whenever another
// top-level window is mapped or restacked, and resizes it with the screen.
#pragma once

#include "fade/XConnection.h"

#include <X11/Xlib.h>

#include <memory>
#include <thread>

namespace wanlume {

class Confinement {
public:
    // Null when a window is already recorded on the display (by any process), the window id
    // is bad, or the server lacks input shapes; then nothing stays behind.
    static std::unique_ptr<Confinement> set(Window window);
    ~Confinement();
    Confinement(const Confinement &) = delete;
    Confinement &operator=(const Confinement &) = delete;

    Window blocker() const { return blocker_; }
    Window window() const { return window_; }

private:
    Confinement() = default;
    bool create(Window window);
    void keepOnTop();

    XConnection conn_;
    Window blocker_ = None;
    Window window_ = None;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace wanlume
