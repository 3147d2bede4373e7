#include "monitor/tools/ToolWindow.h"

#include "core/ControlName.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tools {

namespace {

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Removes every space from a line edit when it loses the focus; runs its main action on Enter
// (and keeps the key from the window's default button, so the action runs once).
class InputField final : public QObject {
public:
    InputField(QLineEdit *field, std::function<void()> mainAction) : QObject(field), m_mainAction(std::move(mainAction)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusOut) {
            if (field->text().contains(QLatin1Char(' ')))
                field->setText(field->text().remove(QLatin1Char(' ')));
        } else if (m_mainAction && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
            m_mainAction();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_mainAction;
};

// Watches a window for the Enter and Esc keys its controls leave unused (key presses that a
// control ignores travel up to the window).
class DefaultAndCancel final : public QObject {
public:
    DefaultAndCancel(QWidget *window, QPushButton *defaultButton, QPushButton *cancelButton)
        : QObject(window), m_window(window), m_default(defaultButton), m_cancel(cancelButton)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QPushButton *target = nullptr;
        if (isEnter(key)) {
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            target = focused && focused->window() == m_window ? focused : m_default.data();
        } else if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            target = m_cancel;
        } else {
            return false;
        }
        if (target && target->isEnabled() && target->isVisible())
            target->click();
        return true;
    }

private:
    QWidget *m_window;
    QPointer<QPushButton> m_default;
    QPointer<QPushButton> m_cancel;
};

QPoint availableTopLeft(const QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

// A window manager puts its frame around a window only once it is shown, and until then nobody
// knows how big the frame is: a window placed before showing gets its client area in the corner
// and its title bar above the screen, out of reach. Once the frame is known, this moves the
// frame (title bar included) to the corner, once; a window without a frame needs nothing.
class FrameToCorner final : public QObject {
public:
    explicit FrameToCorner(QWidget *window) : QObject(window), m_window(window)
    {
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, &FrameToCorner::check);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The first showing only: a window the user moved, closed and opened again stays put.
        if (event->type() == QEvent::Show && !m_poll.isActive() && !m_done)
            m_poll.start();
        return false;
    }

private:
    static constexpr int kPollMs = 50;
    static constexpr int kTries = 200; // ten seconds for the window manager to frame the window (a busy machine)
    static constexpr int kRefreshEvery = 10; // half a second without a frame

    void check()
    {
        const QRect frame = m_window->frameGeometry();
        const bool framed = frame != m_window->geometry();
        if (!framed && m_tries % kRefreshEvery == kRefreshEvery - 1)
            askForTheFrame();
        if (framed || ++m_tries >= kTries) {
            m_poll.stop();
            m_done = true;
        }
        const QPoint corner = availableTopLeft(m_window);
        if (framed && frame.topLeft() != corner)
            m_window->move(corner);
    }

    // Qt reads the frame's size again only after a configure event. One read between the
    // window's mapping and the manager's reparenting (a manager that publishes no frame extents)
    // stays "no frame" for good; asking to keep the frame where it is makes the manager answer
    // with a configure event, after which the real frame is read.
    void askForTheFrame()
    {
        if (QWindow *handle = m_window->windowHandle())
            handle->setFramePosition(handle->framePosition());
    }

    QWidget *m_window;
    QTimer m_poll;
    int m_tries = 0;
    bool m_done = false;
};

} // namespace

void ToolWindow::moveToTopLeft(QWidget *window)
{
    window->move(availableTopLeft(window));
    window->installEventFilter(new FrameToCorner(window));
}

void ToolWindow::setUpInput(QLineEdit *field, std::function<void()> mainAction)
{
    field->installEventFilter(new InputField(field, std::move(mainAction)));
}

void ToolWindow::setDefaultAndCancel(QWidget *window, QPushButton *defaultButton, QPushButton *cancelButton)
{
    // The default look; outside dialogs it also lets the button answer Enter when focused.
    if (defaultButton)
        defaultButton->setDefault(true);
    window->installEventFilter(new DefaultAndCancel(window, defaultButton, cancelButton));
}

QString ToolWindow::now()
{
    const QLocale locale = QLocale::system();
    const QDateTime t = QDateTime::currentDateTime();
    return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(t.time(), QLocale::ShortFormat);
}

void ToolWindow::name(QWidget *control, const QString &objectName, const QString &accessibleName)
{
    core::nameControl(control, objectName, accessibleName);
}

} // namespace tools
