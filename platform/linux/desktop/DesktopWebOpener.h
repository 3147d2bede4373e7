#pragma once

#include "platform/WebOpener.h"

#include <QObject>

namespace platform {

// Opens addresses through the desktop's opener, xdg-open, started without a shell. Its exit
// status tells whether a program took the address; it is watched through a process descriptor
// on the event loop, and never ended by us (it may run the browser itself).
class DesktopWebOpener final : public WebOpener {
public:
    // An opener still running after this long has handed the address on: a later failure is the
    // browser's, not the hand-over's.
    static constexpr int kHandOverMs = 60000;

    bool available() const override;
    void open(const QUrl &address, Finished finished) override;

    // What xdg-open's exit status means for the user; empty for success.
    static QString exitText(int status);

private:
    QObject m_watchers; // one notifier per opener still running
};

} // namespace platform
