#pragma once
// For the privileged helpers (libc only): descriptors 0-2 open, so that no file or socket the
// helper opens lands on one that is written to as output.
#include <fcntl.h>

namespace platform {

inline bool standardDescriptorsOpen()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
            return false;
    }
    return true;
}

} // namespace platform
