#pragma once
// For the privileged helpers (libc only): what they hold of their parent's descriptors.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// Closes every descriptor beyond 0-2 that a careless parent left open (a file without
// close-on-exec, say), so that none reaches the helper's work or what it starts. Called first.
inline void closeInheritedDescriptors()
{
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
    for (int fd = 3; fd < 65536; ++fd)   // kernels before 5.9
        ::close(fd);
}

// Descriptors 0-2 open, so that no file or socket the helper opens lands on one that is written
// to as output.
inline bool standardDescriptorsOpen()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
            return false;
    }
    return true;
}

} // namespace platform
