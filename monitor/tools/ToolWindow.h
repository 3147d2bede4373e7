#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace tools {

// What every tool window does alike: it opens in the screen's top-left corner, its input fields
// drop every space when they lose the focus, Enter in an input field runs its main action, and
// Enter and Esc elsewhere answer the window's default and cancel buttons.
class ToolWindow {
public:
    // The window's frame, title bar included, goes to the top-left corner of the screen's
    // available area once the window is shown (the client area alone before that).
    static void moveToTopLeft(QWidget *window);
    // `mainAction` runs on Enter in the field; pass nothing to leave Enter to the default button.
    static void setUpInput(QLineEdit *field, std::function<void()> mainAction = {});
    // Enter anywhere in `window` clicks `defaultButton`, Esc clicks `cancelButton` (either may be
    // null; a disabled button does nothing). A push button that has the focus answers Enter for
    // itself, and an input field with a main action runs that action.
    static void setDefaultAndCancel(QWidget *window, QPushButton *defaultButton, QPushButton *cancelButton = nullptr);
    // The current date and time as the tools show them: short date, a space, the time.
    static QString now();
    // Accessible description = the control's documented name; `accessibleName` says what an
    // input or list holds (empty for buttons and value labels).
    static void name(QWidget *control, const QString &objectName, const QString &accessibleName = {});
};

} // namespace tools
