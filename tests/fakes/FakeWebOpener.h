#pragma once

#include "platform/WebOpener.h"

#include <vector>

namespace fakes {

// A web opener that opens nothing: it records the addresses it was handed.
class FakeWebOpener final : public platform::WebOpener {
public:
    bool available() const override { return present; }
    bool open(const QUrl &address) override
    {
        opened.push_back(address);
        return accepts;
    }

    bool present = true;  // a program to hand addresses to exists
    bool accepts = true;  // ... and it takes them
    std::vector<QUrl> opened;
};

} // namespace fakes
