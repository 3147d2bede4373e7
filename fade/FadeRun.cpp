#include "fade/FadeRun.h"

#include "fade/WindowGeometry.h"

#include <X11/extensions/shape.h>

#include <chrono>

namespace wanlume {

std::unique_ptr<FadeRun> FadeRun::start(Window window)
{
    std::unique_ptr<FadeRun> run(new FadeRun);
    if (!run->capture(window))
        return nullptr;
    run->createOverlay();
    run->show(); // the unchanged capture first, so an earlier fade's overlay can go at once
    if (run->conn_.failedSinceLast())
        return nullptr;
    run->thread_ = std::thread(&FadeRun::run, run.get());
    return run;
}

bool FadeRun::capture(Window window)
{
    if (!conn_.ok())
        return false;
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

void FadeRun::run()
{
    std::unique_lock lock(lock_);
    for (int step = 1; step <= kMaxFadeSteps; ++step) {
        if (wake_.wait_for(lock, std::chrono::milliseconds(kFadeIntervalMs), [this] { return stopping_; }))
            return;
        const int result = FadeStep(pixels_, grey_, rect_);
        show();
        if (FadeFinished(result, step))
            return;
    }
}

void FadeRun::stop()
{
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

FadeRun::~FadeRun()
{
    stop();
    if (conn_.ok()) {
        Display *d = conn_.display();
        if (overlay_ != None)
            XDestroyWindow(d, overlay_);
        if (gc_)
            XFreeGC(d, gc_);
        if (pixmap_ != None)
            XFreePixmap(d, pixmap_);
    }
    if (image_)
        XDestroyImage(image_);
    // conn_ closes after this body and waits for the server to take the requests above.
}

} // namespace wanlume
