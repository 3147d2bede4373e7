// A private Xvfb at a chosen depth for one test; the server picks a free display number
// (-displayfd) and is ended when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXvfb {
public:
    PrivateXvfb(int depth, int width, int height);
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb &) = delete;
    PrivateXvfb &operator=(const PrivateXvfb &) = delete;

    // ":N", or empty when the server did not start.
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};
