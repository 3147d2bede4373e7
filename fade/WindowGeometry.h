// Where a window lies on the screen, and the per-display names the library shares.
#pragma once

#include "fade/FadePixels.h"

#include <X11/Xlib.h>

#include <optional>

namespace wanlume {

// The top-level window that holds `window`: the root's child on the way up. Under a
// reparenting window manager that is the frame with the title bar and borders; without one,
// the window itself. None for a bad window id.
Window TopLevelWindow(Display *display, Window window);

// The outer rectangle (border included) of the top-level window holding `window`, in root
// coordinates, right and bottom one past the last pixel: what the user sees as the window,
// frame and title bar included. Nothing for a bad window id. Errors are left on the connection.
std::optional<ScreenRect> WindowScreenRect(Display *display, Window window);

// The selection whose owner is the confinement blocker of this screen, shared by every
// process on the display; the server drops it when the owner's connection closes.
Atom ConfinementSelection(Display *display);
// Property on the blocker naming the confined window (type WINDOW, format 32).
Atom ConfinedWindowProperty(Display *display);

// The confined window recorded on this display, and the blocker window that holds it.
struct ConfinementRecord {
    Window blocker = None;
    Window window = None;
};
std::optional<ConfinementRecord> ReadConfinement(Display *display);

// The part of the rectangle (right and bottom exclusive) that lies on a width x height screen,
// as an X rectangle (16-bit fields).
XRectangle ClipToScreen(const ScreenRect &rect, int width, int height);

// Makes the blocker take input everywhere except the rectangle, bounds inclusive, whatever
// size the blocker has now or later.
void ShapeBlockerHole(Display *display, Window blocker, const ScreenRect &rect);

} // namespace wanlume
