#include "fade/WindowGeometry.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <limits>
#include <string>

namespace wanlume {

Window TopLevelWindow(Display *display, Window window)
{
    // Window trees are shallow; the bound only guards against a server that answers nonsense.
    for (int depth = 0; window != None && depth < 64; ++depth) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
    return None;
}

std::optional<ScreenRect> WindowScreenRect(Display *display, Window window)
{
    XWindowAttributes a;
    window = TopLevelWindow(display, window);
    if (window == None || !XGetWindowAttributes(display, window, &a))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child))
        return std::nullopt;
    // The translation gives the inside corner; the outer rectangle starts one border earlier.
    ScreenRect r;
    r.left = x - a.border_width;
    r.top = y - a.border_width;
    r.right = r.left + a.width + 2 * a.border_width;
    r.bottom = r.top + a.height + 2 * a.border_width;
    return r;
}

Atom ConfinementSelection(Display *display)
{
    const std::string name = "_WANLUME_CONFINEMENT_S" + std::to_string(DefaultScreen(display));
    return XInternAtom(display, name.c_str(), False);
}

Atom ConfinedWindowProperty(Display *display)
{
    return XInternAtom(display, "_WANLUME_CONFINED_WINDOW", False);
}

std::optional<ConfinementRecord> ReadConfinement(Display *display)
{
    ConfinementRecord rec;
    rec.blocker = XGetSelectionOwner(display, ConfinementSelection(display));
    if (rec.blocker == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status =
        XGetWindowProperty(display, rec.blocker, ConfinedWindowProperty(display), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1)
        rec.window = Window(*reinterpret_cast<unsigned long *>(data)); // Xlib hands out longs
    if (data)
        XFree(data);
    return rec;
}

XRectangle ClipToScreen(const ScreenRect &rect, int width, int height)
{
    const int left = std::clamp(rect.left, 0, width);
    const int top = std::clamp(rect.top, 0, height);
    const int right = std::clamp(rect.right, left, width);
    const int bottom = std::clamp(rect.bottom, top, height);
    return {static_cast<short>(left), static_cast<short>(top),
            static_cast<unsigned short>(right - left), static_cast<unsigned short>(bottom - top)};
}

void ShapeBlockerHole(Display *display, Window blocker, const ScreenRect &rect)
{
    // The server cuts an input region to the window's own size, so one region as large as X
    // coordinates go serves every screen size the blocker is resized to.
    constexpr int kMax = std::numeric_limits<short>::max();
    XRectangle all = ClipToScreen({0, 0, kMax, kMax}, kMax, kMax);
    // The rectangle's bounds are inclusive: the hole reaches one past right and bottom.
    XRectangle hole =
        ClipToScreen({rect.left, rect.top, rect.right + 1, rect.bottom + 1}, kMax, kMax);
    XShapeCombineRectangles(display, blocker, ShapeInput, 0, 0, &all, 1, ShapeSet, Unsorted);
    XShapeCombineRectangles(display, blocker, ShapeInput, 0, 0, &hole, 1, ShapeSubtract, Unsorted);
}

} // namespace wanlume
