// A test's own X connection with a two-window scene: a full-screen "catcher" and a smaller
// "target" above it, both reporting button presses and motion. Input is faked with XTest.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct Rgb8 {
    int r = 0, g = 0, b = 0;
    bool nearGrey() const;
};

class XTestSession {
public:
    // displayName null: DISPLAY.
    explicit XTestSession(const char *displayName = nullptr);
    ~XTestSession();
    XTestSession(const XTestSession &) = delete;
    XTestSession &operator=(const XTestSession &) = delete;

    // Empty when usable; otherwise why not.
    std::string problem() const { return problem_; }
    Display *display() const { return display_; }

    // Pixel value of a named colour in the default colour map.
    unsigned long colour(const char *name) const;
    // managed: the target is an ordinary top-level window a window manager takes and frames,
    // asking to be placed at (x, y); otherwise both windows bypass any window manager.
    void buildScene(unsigned long catcherPixel, unsigned long targetPixel, int x, int y, int w,
                    int h, bool managed = false);
    // The root's child that holds the target once it is shown there; None after `ms`
    // milliseconds without.
    Window waitForFrame(int ms);
    void moveTarget(int x, int y);
    void paintTarget(unsigned long pixel);
    void unmapTarget();
    void destroyTarget(); // target() keeps naming the id it had

    Window catcher() const { return catcher_; }
    Window target() const { return target_; }
    // An id no window has.
    Window unusedId();

    // Which window got the motion to (x, y) and the button press there; None for nobody.
    struct Delivery {
        Window motion = None;
        Window press = None;
    };
    Delivery deliver(int x, int y);
    // Moves the pointer to (x, y); the top-level window that takes input there (the server
    // honours input shapes in this), None for the root.
    Window topLevelAt(int x, int y);

    unsigned long pixelAt(int x, int y) const;
    // Channels scaled to 0..255 through the visual's masks (true colour screens).
    Rgb8 rgbAt(int x, int y) const;

private:
    void drain();

    Display *display_ = nullptr;
    std::string problem_;
    Window catcher_ = None;
    Window target_ = None;
};

// Polls `done` every 50 ms for at most `ms` milliseconds.
template <typename F>
bool WaitFor(int ms, F done);

#include <chrono>
#include <thread>

template <typename F>
bool WaitFor(int ms, F done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
