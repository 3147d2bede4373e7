#include "fade/Confinement.h"

#include "fade/WindowGeometry.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace wanlume {

std::unique_ptr<Confinement> Confinement::set(Window window)
{
    std::unique_ptr<Confinement> c(new Confinement);
    if (!c->create(window))
        return nullptr; // destruction closes the connection and with it anything half made
    c->thread_ = std::thread(&Confinement::keepOnTop, c.get());
    return c;
}

bool Confinement::create(Window window)
{
    if (!conn_.ok() || pipe2(wake_, O_CLOEXEC) != 0)
        return false;
    Display *d = conn_.display();
    int event = 0, error = 0, major = 0, minor = 0;
    // Input regions came with version 1.1 of the shape extension.
    if (!XShapeQueryExtension(d, &event, &error) || !XShapeQueryVersion(d, &major, &minor) ||
        (major == 1 && minor < 1) || major < 1)
        return false;
    const auto rect = WindowScreenRect(d, window);
    if (!rect || conn_.failedSinceLast())
        return false;

    const Atom selection = ConfinementSelection(d);
    const Atom property = ConfinedWindowProperty(d);
    const Window root = DefaultRootWindow(d);
    // Look and take in one step, so two callers cannot both find the display free.
    XGrabServer(d);
    if (XGetSelectionOwner(d, selection) != None) {
        XUngrabServer(d);
        XSync(d, False);
        return false;
    }
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.do_not_propagate_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
    blocker_ = XCreateWindow(d, root, 0, 0, DisplayWidth(d, DefaultScreen(d)),
                             DisplayHeight(d, DefaultScreen(d)), 0, 0, InputOnly, CopyFromParent,
                             CWOverrideRedirect | CWDontPropagate, &a);
    const long recorded = long(window);
    XChangeProperty(d, blocker_, property, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&recorded), 1);
    ShapeBlockerHole(d, blocker_, *rect);
    // Structure: the root's own ConfigureNotify tells of a new screen size.
    XSelectInput(d, root, SubstructureNotifyMask | StructureNotifyMask);
    XMapRaised(d, blocker_);
    XSetSelectionOwner(d, selection, blocker_, CurrentTime);
    XUngrabServer(d);
    if (conn_.failedSinceLast() || XGetSelectionOwner(d, selection) != blocker_)
        return false;
    window_ = window;
    return true;
}

Confinement::~Confinement()
{
    if (thread_.joinable()) {
        const char stop = 1;
        (void)!write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : wake_)
        if (fd >= 0)
            close(fd);
    // conn_ closes last: the server then destroys the blocker and drops the selection.
}

void Confinement::keepOnTop()
{
    Display *d = conn_.display();
    const Window root = DefaultRootWindow(d);
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        bool raise = false;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && e.xmap.window != blocker_) {
                raise = true;
            } else if (e.type == ConfigureNotify && e.xconfigure.window == root) {
                // The screen changed size: cover all of it again. The input region already
                // reaches past any size.
                XResizeWindow(d, blocker_, unsigned(e.xconfigure.width),
                              unsigned(e.xconfigure.height));
                raise = true;
            } else if (e.type == ConfigureNotify && e.xconfigure.window != blocker_) {
                raise = true;
            }
        }
        if (raise) {
            XRaiseWindow(d, blocker_);
            XFlush(d);
        }
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return;
    }
}

} // namespace wanlume
