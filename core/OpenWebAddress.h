#pragma once

#include "platform/WebOpener.h"

#include <QString>

class QWidget;

// Opens a web address in the user's browser. When this machine has no program to hand it to,
// says so in a box (OK/Cancel, the answer is not used) that names the address; when the opener
// finds no browser or fails, a box with the program's title names the address and the reason.
// Only web addresses are opened: anything else (a file, a program) is refused here, so a link can
// never start a program. Nothing blocks; `window` is the clicked link's window and owns the box.
void OpenWebAddress(QWidget *window, const QString &address, platform::WebOpener &opener);
