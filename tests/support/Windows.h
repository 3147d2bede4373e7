#pragma once

#include <QApplication>
#include <QWidget>

namespace testing_support {

// How many visible top-level windows of type W the program shows: "opens once" checks.
template <typename W>
int visibleWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<W *>(w) != nullptr && w->isVisible();
    return n;
}

} // namespace testing_support
