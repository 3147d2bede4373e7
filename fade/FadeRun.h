// One fade of the screen around a window: the capture, its grey targets, the overlay that
// shows the fading copy, and the thread that steps it every 500 ms (the caller need not run
// an event loop). The overlay is an override-redirect window covering the screen except the
// window's rectangle, with an empty input region so clicks go through to the windows beneath;
// it shows the last step until the run is destroyed, or until the window it was made for is
// unmapped or destroyed: an overlay never lets the windows beneath repaint, so without its
// window it would only freeze the desktop. Everything lives on the run's own connection, so
// closing it releases all of it.
#pragma once

#include "fade/FadePixels.h"
#include "fade/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <thread>
#include <vector>

namespace wanlume {

class FadeRun {
public:
    // Captures the screen as it looks now; null (nothing done) for a bad window id, a window
    // that is not mapped, a screen that is not 16 or 32 bits per pixel true colour, or no
    // X server.
    static std::unique_ptr<FadeRun> start(Window window);
    ~FadeRun();
    FadeRun(const FadeRun &) = delete;
    FadeRun &operator=(const FadeRun &) = delete;

    const ScreenRect &rect() const { return rect_; }

private:
    FadeRun() = default;
    bool capture(Window window);
    bool watch(Window window); // false when the window is already gone or unmapped
    void createOverlay();
    void run();
    void show();
    bool windowWentAway(); // takes the queued events; true once the window is unmapped or gone
    void release();        // overlay, pixmap, image and connection; safe to call twice

    XConnection conn_;
    Window window_ = None;
    ScreenRect rect_;
    XImage *image_ = nullptr;
    PixelBuffer pixels_;
    std::vector<std::uint8_t> grey_;
    Pixmap pixmap_ = None;
    GC gc_ = nullptr;
    Window overlay_ = None;
    bool mapped_ = false;

    int wakeFd_ = -1; // written once to end the thread
    std::thread thread_;
};

} // namespace wanlume
