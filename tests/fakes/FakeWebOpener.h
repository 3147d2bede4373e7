#pragma once

#include "platform/WebOpener.h"

#include <vector>

namespace fakes {

// A web opener that opens nothing: it records the addresses it was handed and reports `result`.
class FakeWebOpener final : public platform::WebOpener {
public:
    bool available() const override { return present; }
    void open(const QUrl &address, Finished finished) override
    {
        opened.push_back(address);
        finished(result);
    }

    bool present = true;                       // a program to hand addresses to exists
    platform::Status result = platform::ok();  // ... and how handing one over ends
    std::vector<QUrl> opened;
};

} // namespace fakes
