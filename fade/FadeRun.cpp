#include "fade/FadeRun.h"

#include "fade/WindowGeometry.h"

#include <X11/extensions/shape.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace wanlume {

std::unique_ptr<FadeRun> FadeRun::start(Window window)
{
    std::unique_ptr<FadeRun> run(new FadeRun);
    if (!run->conn_.ok())
        return nullptr;
    run->wakeFd_ = eventfd(0, EFD_CLOEXEC);
    // Watching starts before the capture, so no unmapping after the check goes unseen.
    if (run->wakeFd_ < 0 || !run->watch(window) || !run->capture(window))
        return nullptr;
    run->createOverlay();
    run->show(); // the unchanged capture first, so an earlier fade's overlay can go at once
    if (run->conn_.failedSinceLast())
        return nullptr;
    run->thread_ = std::thread(&FadeRun::run, run.get());
    return run;
}

bool FadeRun::watch(Window window)
{
    if (window == None)
        return false;
    Display *d = conn_.display();
    XSelectInput(d, window, StructureNotifyMask);
    XWindowAttributes a;
    const bool mapped = XGetWindowAttributes(d, window, &a) && a.map_state != IsUnmapped;
    if (conn_.failedSinceLast() || !mapped)
        return false;
    window_ = window;
    return true;
}

bool FadeRun::capture(Window window)
{
    Display *d = conn_.display();
    const auto rect = WindowScreenRect(d, window);
    if (!rect || conn_.failedSinceLast())
        return false;
    rect_ = *rect;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(d, &event, &error))
        return false; // without shapes the copy would cover the window too

    const int screen = DefaultScreen(d);
    const Visual *visual = DefaultVisual(d, screen);
    if (visual->c_class != TrueColor && visual->c_class != DirectColor)
        return false;
    image_ = XGetImage(d, RootWindow(d, screen), 0, 0, unsigned(DisplayWidth(d, screen)),
                       unsigned(DisplayHeight(d, screen)), AllPlanes, ZPixmap);
    if (!image_)
        return false;
    pixels_.data = reinterpret_cast<std::uint8_t *>(image_->data);
    pixels_.width = image_->width;
    pixels_.height = image_->height;
    pixels_.bytesPerLine = image_->bytes_per_line;
    pixels_.layout = {image_->bits_per_pixel, std::uint32_t(visual->red_mask),
                      std::uint32_t(visual->green_mask), std::uint32_t(visual->blue_mask),
                      image_->byte_order == MSBFirst};
    if (!LayoutSupported(pixels_.layout))
        return false;
    grey_ = ComputeGreyTargets(pixels_);
    return true;
}

void FadeRun::createOverlay()
{
    Display *d = conn_.display();
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const unsigned w = unsigned(pixels_.width), h = unsigned(pixels_.height);
    pixmap_ = XCreatePixmap(d, root, w, h, unsigned(DefaultDepth(d, screen)));
    gc_ = XCreateGC(d, pixmap_, 0, nullptr);

    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = pixmap_;
    overlay_ = XCreateWindow(d, root, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixmap, &a);
    // Drawn everywhere but the window, which stays live; input passes straight through.
    XRectangle all = ClipToScreen({0, 0, int(w), int(h)}, int(w), int(h));
    XRectangle hole = ClipToScreen(rect_, int(w), int(h));
    XShapeCombineRectangles(d, overlay_, ShapeBounding, 0, 0, &all, 1, ShapeSet, Unsorted);
    XShapeCombineRectangles(d, overlay_, ShapeBounding, 0, 0, &hole, 1, ShapeSubtract, Unsorted);
    XShapeCombineRectangles(d, overlay_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

void FadeRun::show()
{
    Display *d = conn_.display();
    XPutImage(d, pixmap_, gc_, image_, 0, 0, 0, 0, unsigned(pixels_.width), unsigned(pixels_.height));
    if (!mapped_) {
        XMapRaised(d, overlay_);
        mapped_ = true;
    } else {
        XClearWindow(d, overlay_); // repaint from the updated background pixmap
    }
    XSync(d, False);
}

bool FadeRun::windowWentAway()
{
    Display *d = conn_.display();
    bool gone = false;
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if ((e.type == UnmapNotify && e.xunmap.window == window_) ||
            (e.type == DestroyNotify && e.xdestroywindow.window == window_))
            gone = true;
    }
    return gone;
}

void FadeRun::run()
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(kFadeIntervalMs);
    const int xfd = ConnectionNumber(conn_.display());
    int step = 0;
    bool stepping = true;
    auto next = Clock::now() + interval;
    for (;;) {
        if (windowWentAway()) {
            release(); // the desktop shows live again; the owner finds an empty run
            return;
        }
        int timeout = -1; // the steps are over: only the window or the owner end the wait
        if (stepping) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
            if (left.count() <= 0) {
                const int result = FadeStep(pixels_, grey_, rect_);
                show();
                stepping = !FadeFinished(result, ++step);
                next = Clock::now() + interval;
                continue;
            }
            timeout = int(left.count());
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return; // the owner ends the run and releases it
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The server went away: nothing more to watch, wait for the owner only.
            pollfd wake{wakeFd_, POLLIN, 0};
            while (poll(&wake, 1, -1) < 0 && errno == EINTR) {
            }
            return;
        }
    }
}

void FadeRun::release()
{
    if (conn_.ok()) {
        Display *d = conn_.display();
        if (overlay_ != None)
            XDestroyWindow(d, overlay_);
        if (gc_)
            XFreeGC(d, gc_);
        if (pixmap_ != None)
            XFreePixmap(d, pixmap_);
    }
    overlay_ = None;
    gc_ = nullptr;
    pixmap_ = None;
    mapped_ = false;
    conn_.close(); // waits for the server to take the requests above
    if (image_)
        XDestroyImage(image_);
    image_ = nullptr;
    pixels_.data = nullptr;
    std::vector<std::uint8_t>().swap(grey_);
}

FadeRun::~FadeRun()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    release();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

} // namespace wanlume
