#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWidget>

struct xcb_connection_t;

namespace core {

// The title shown for a window whose title is a live readout, new several times a second.
//
// QWidget::setWindowTitle also renames the window for accessibility, so a screen reader would be
// told every new figure, and Qt writes the name to X in two separate requests, each echoed back as
// an event the program wakes for. On X this writes the window's two name properties together
// instead (_NET_WM_NAME as UTF-8, which window managers and task bars show, and the older WM_NAME
// in Latin-1), and the window keeps the name it was given with setWindowTitle. Elsewhere
// (Wayland, no display) it sets the window's title.
class LiveWindowTitle : public QObject {
    Q_OBJECT
public:
    explicit LiveWindowTitle(QWidget *window);

    // Shown from now on, or once the window is on screen. On a window on screen the text is sent
    // with the window's next paint, or at the latest with the next call: the caller sets the
    // title where it changes what the window shows, or calls on a timer. An unchanged text costs
    // nothing.
    void setText(const QString &text);
    const QString &text() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write();

    QWidget *m_window;
    QString m_text;
    xcb_connection_t *m_connection; // the program's X connection; none off X
    WId m_writtenTo = 0;  // the native window last written to: Qt writes its own title on a new one
    QString m_written;    // and what was written there
};

} // namespace core
