#include "monitor/tools/ToolWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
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

} // namespace

void ToolWindow::moveToTopLeft(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().topLeft());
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
    control->setObjectName(objectName);
    control->setAccessibleDescription(objectName);
    if (!accessibleName.isEmpty())
        control->setAccessibleName(accessibleName);
}

} // namespace tools
