#pragma once

#include "platform/WebOpener.h"

namespace platform {

// Opens addresses through the desktop's opener (xdg-open, as Qt's desktop services use it).
class DesktopWebOpener final : public WebOpener {
public:
    bool available() const override;
    bool open(const QUrl &address) override;
};

} // namespace platform
