#include "core/LiveWindowTitle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace core {

namespace {

// The X connection of a program shown on X; none on another platform (the offscreen one offers an
// X interface of its own, without a display behind it).
xcb_connection_t *xConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

LiveWindowTitle::LiveWindowTitle(QWidget *window)
    : QObject(window), m_window(window), m_connection(xConnection())
{
    if (m_connection)
        window->installEventFilter(this);
}

void LiveWindowTitle::setText(const QString &text)
{
    // The last text, if no paint has sent it yet. Free when one has: xcb writes nothing then.
    if (m_connection)
        xcb_flush(m_connection);
    if (text == m_text)
        return;
    m_text = text;
    if (m_connection)
        write();
    else
        m_window->setWindowTitle(text);
}

bool LiveWindowTitle::eventFilter(QObject *watched, QEvent *event)
{
    // A native window made for showing the window starts with the title Qt knows: the text goes
    // on it again, once Qt has named it.
    if (watched == m_window && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        m_writtenTo = 0;
        write();
    }
    return QObject::eventFilter(watched, event);
}

void LiveWindowTitle::write()
{
    const WId window = m_window->internalWinId();
    if (m_text.isEmpty() || window == 0 || (window == m_writtenTo && m_text == m_written))
        return;
    // Per connection, and the program has one: asked once, at the first title.
    static const xcb_atom_t netWmName = internAtom(m_connection, "_NET_WM_NAME");
    static const xcb_atom_t utf8String = internAtom(m_connection, "UTF8_STRING");
    if (netWmName == XCB_ATOM_NONE || utf8String == XCB_ATOM_NONE)
        return;
    const QByteArray utf8 = m_text.toUtf8();
    const QByteArray latin1 = m_text.toLatin1(); // what Latin-1 cannot hold shows as '?'
    const auto id = xcb_window_t(window);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8String, 8,
                        uint32_t(utf8.size()), utf8.constData());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(latin1.size()), latin1.constData());
    // A window on screen repaints with its new figures, and the paint sends these requests with its
    // own: no write of their own, and the events they cause come back with the paint's reply. A
    // window that does not paint sends them now.
    const QWindow *handle = m_window->windowHandle();
    if (!m_window->isVisible() || m_window->isMinimized() || !handle || !handle->isExposed())
        xcb_flush(m_connection);
    m_writtenTo = window;
    m_written = m_text;
}

} // namespace core
