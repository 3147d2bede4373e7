#pragma once

// A text property of a shown window as the X server holds it, read on the program's own connection
// (so every request made before is answered first). Empty when there is no X or no such property.
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace testing_support {

inline QByteArray xWindowProperty(xcb_connection_t *c, xcb_window_t window, const char *name)
{
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return {};
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ANY, 0, 4096), nullptr);
    std::free(atom);
    QByteArray value;
    if (reply) {
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return value;
}

// As another client sees it when `own` is false: on a connection of its own, so only what the
// program has sent so far counts.
inline QByteArray xWindowProperty(const QWidget &window, const char *name, bool own = true)
{
    const auto *x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    if (!x11 || !window.internalWinId())
        return {};
    if (!own) {
        xcb_connection_t *other = xcb_connect(nullptr, nullptr);
        QByteArray value;
        if (!xcb_connection_has_error(other))
            value = xWindowProperty(other, xcb_window_t(window.internalWinId()), name);
        xcb_disconnect(other);
        return value;
    }
    return xWindowProperty(x11->connection(), xcb_window_t(window.internalWinId()), name);
}

} // namespace testing_support
