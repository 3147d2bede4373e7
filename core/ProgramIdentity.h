#pragma once

namespace core {

// Who a windowed program is to the desktop. `name` is Qt's application name (it also names the
// settings file), `title` the program title of message boxes without one of their own, and
// `desktopFile` its desktop entry's name without ".desktop", by which desktops group its windows
// under the entry and its icon.
struct ProgramIdentity {
    const char *name;
    const char *title;
    const char *desktopFile;
};

// Applies it to the running QApplication, with the suite's icon. No application display name is
// set: the platform would append it to every window title that does not end with it.
void identifyProgram(const ProgramIdentity &identity);

} // namespace core
