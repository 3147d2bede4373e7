#pragma once

// Top-level windows as the X server sees them: title (_NET_WM_NAME) and owning process
// (_NET_WM_PID), for tests that start real programs. Include after GoogleTest: Xlib's None and
// Bool macros clash with its names.
#include <QList>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace testing_support {

struct XWindowInfo {
    QString title;
    long pid = 0;     // 0 when the window does not say
    Window window = 0;
};

inline QList<XWindowInfo> xWindows(Display *display)
{
    QList<XWindowInfo> windows;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::function<void(Window)> walk = [&](Window window) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, netWmName, 0, 4096, False, utf8, &type, &format, &count, &after,
                               &data) == Success && data) {
            XWindowInfo info{QString::fromUtf8(reinterpret_cast<const char *>(data), int(count)), 0, window};
            XFree(data);
            data = nullptr;
            if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                   &after, &data) == Success && data) {
                if (count == 1)
                    info.pid = long(*reinterpret_cast<unsigned long *>(data));
                XFree(data);
            }
            windows << info;
        }
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                walk(children[i]);
            if (children)
                XFree(children);
        }
    };
    walk(DefaultRootWindow(display));
    return windows;
}

} // namespace testing_support
