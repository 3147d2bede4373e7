#pragma once

#include <QPointer>
#include <QWidget>

namespace core {

// Each window exists at most once per program: the first call creates it (deleted when closed),
// later calls bring the same window to the front. `slot` is the caller's QPointer that tracks it.
template <typename Window, typename Factory>
Window *showSingle(QPointer<Window> &slot, Factory &&make)
{
    if (!slot) {
        slot = make();
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->show();
    if (slot->isMinimized())
        slot->showNormal();
    slot->raise();
    slot->activateWindow();
    return slot;
}

template <typename Window>
Window *showSingle(QPointer<Window> &slot)
{
    return showSingle(slot, [] { return new Window(); });
}

} // namespace core
