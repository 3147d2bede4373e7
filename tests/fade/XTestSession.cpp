#include "tests/fade/XTestSession.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <cstdlib>

bool Rgb8::nearGrey() const
{
    return std::abs(r - g) <= 5 && std::abs(g - b) <= 5 && std::abs(r - b) <= 5;
}

XTestSession::XTestSession(const char *displayName)
{
    if (!displayName && !std::getenv("DISPLAY")) {
        problem_ = "needs an X server (DISPLAY is not set)";
        return;
    }
    display_ = XOpenDisplay(displayName);
    if (!display_) {
        problem_ = "cannot open the X display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        problem_ = "the X server lacks the XTEST extension";
}

XTestSession::~XTestSession()
{
    if (display_)
        XCloseDisplay(display_);
}

unsigned long XTestSession::colour(const char *name) const
{
    XColor shown, exact;
    XAllocNamedColor(display_, DefaultColormap(display_, DefaultScreen(display_)), name, &shown, &exact);
    return shown.pixel;
}

void XTestSession::buildScene(unsigned long catcherPixel, unsigned long targetPixel, int x, int y,
                              int w, int h, bool managed)
{
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = ButtonPressMask | PointerMotionMask;
    a.background_pixel = catcherPixel;
    catcher_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0,
                             unsigned(DisplayWidth(display_, screen)),
                             unsigned(DisplayHeight(display_, screen)), 0, CopyFromParent,
                             InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
    a.background_pixel = targetPixel;
    a.override_redirect = !managed;
    target_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, unsigned(w), unsigned(h),
                            0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
    if (managed) {
        XSizeHints hints{};
        hints.flags = USPosition | USSize; // placed where asked, not by the user's hand
        hints.x = x;
        hints.y = y;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(display_, target_, &hints);
        XStoreName(display_, target_, "target");
    }
    XMapRaised(display_, catcher_);
    XMapRaised(display_, target_);
    // Without a window manager both are mapped and painted once the server answers.
    XSync(display_, False);
}

Window XTestSession::waitForFrame(int ms)
{
    Window frame = None;
    const bool shown = WaitFor(ms, [&] {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        frame = target_;
        while (XQueryTree(display_, frame, &root, &parent, &children, &count) && parent != root) {
            if (children)
                XFree(children);
            children = nullptr;
            frame = parent;
        }
        if (children)
            XFree(children);
        XWindowAttributes a;
        return frame != target_ && XGetWindowAttributes(display_, target_, &a) &&
               a.map_state == IsViewable;
    });
    return shown ? frame : None;
}

void XTestSession::moveTarget(int x, int y)
{
    XMoveWindow(display_, target_, x, y);
    XSync(display_, False);
}

void XTestSession::paintTarget(unsigned long pixel)
{
    XSetWindowBackground(display_, target_, pixel);
    XClearWindow(display_, target_);
    XSync(display_, False);
}

void XTestSession::unmapTarget()
{
    XUnmapWindow(display_, target_);
    XSync(display_, False);
}

void XTestSession::destroyTarget()
{
    XDestroyWindow(display_, target_);
    XSync(display_, False);
}

Window XTestSession::unusedId()
{
    const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display_, w);
    XSync(display_, False);
    return w;
}

void XTestSession::drain()
{
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
    }
}

XTestSession::Delivery XTestSession::deliver(int x, int y)
{
    // Start from a different spot so the move to (x, y) is real motion.
    XTestFakeMotionEvent(display_, -1, x == 5 ? 6 : 5, 5, CurrentTime);
    drain();
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    // The server queues the events for this connection before it answers the sync.
    XSync(display_, False);
    Delivery d;
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == MotionNotify)
            d.motion = e.xmotion.window;
        else if (e.type == ButtonPress)
            d.press = e.xbutton.window;
    }
    return d;
}

Window XTestSession::topLevelAt(int x, int y)
{
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    Window root = None, child = None;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &winX,
                  &winY, &mask);
    drain();
    return child;
}

unsigned long XTestSession::pixelAt(int x, int y) const
{
    XImage *img = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

Rgb8 XTestSession::rgbAt(int x, int y) const
{
    const Visual *v = DefaultVisual(display_, DefaultScreen(display_));
    const unsigned long p = pixelAt(x, y);
    auto channel = [p](unsigned long mask) {
        return int(((p & mask) >> std::countr_zero(mask)) << (8 - std::popcount(mask)));
    };
    return {channel(v->red_mask), channel(v->green_mask), channel(v->blue_mask)};
}
