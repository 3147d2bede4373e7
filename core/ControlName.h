#pragma once

#include <QString>
#include <QWidget>

namespace core {

// Names a control as the programs document it: objectName and accessible description = its
// documented name; `accessibleName` says what an input or list holds (left empty for buttons and
// value labels, whose own text is what a screen reader should read).
inline void nameControl(QWidget *control, const QString &objectName, const QString &accessibleName = {})
{
    control->setObjectName(objectName);
    control->setAccessibleDescription(objectName);
    if (!accessibleName.isEmpty())
        control->setAccessibleName(accessibleName);
}

} // namespace core
