#include "monitor/tools/ToolWindow.h"

#include "core/ControlName.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace tools {

namespace {

// Removes every space from a line edit when it loses the focus.
class SpaceStripper final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            auto *field = static_cast<QLineEdit *>(watched);
            if (field->text().contains(QLatin1Char(' ')))
                field->setText(field->text().remove(QLatin1Char(' ')));
        }
        return false;
    }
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
    field->installEventFilter(new SpaceStripper(field));
    if (mainAction)
        QObject::connect(field, &QLineEdit::returnPressed, field, std::move(mainAction));
}

void ToolWindow::name(QWidget *control, const QString &objectName, const QString &accessibleName)
{
    core::nameControl(control, objectName, accessibleName);
}

} // namespace tools
