#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace tools {

// What every tool window does alike: it opens in the screen's top-left corner, its input fields
// drop every space when they lose the focus, and Enter in an input field runs its main action.
class ToolWindow {
public:
    static void moveToTopLeft(QWidget *window);
    // `mainAction` runs on Enter; pass nothing for a field without one.
    static void setUpInput(QLineEdit *field, std::function<void()> mainAction = {});
    // Accessible description = the control's documented name; `accessibleName` says what an
    // input or list holds (empty for buttons and value labels).
    static void name(QWidget *control, const QString &objectName, const QString &accessibleName = {});
};

} // namespace tools
