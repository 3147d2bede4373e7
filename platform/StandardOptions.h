#pragma once
// --help and --version, answered alike by every program of the suite before it starts anything
// else: no display, settings file or privilege is needed to ask. libc only, so the privileged
// helpers use it too.
#include <cstdio>
#include <cstring>

namespace platform {

// Looks at the first argument. --help (or -h) prints `usage` and --version prints "NAME X.Y.Z",
// both on standard output, and give the exit status: 0, or 1 when the text could not be written.
// Any other argument, or none, gives -1: the program goes on.
inline int answerStandardOption(int argc, char **argv, const char *name, const char *usage)
{
    if (argc < 2)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        std::fputs(usage, stdout);
    else if (std::strcmp(argv[1], "--version") == 0)
        std::printf("%s %d.%d.%d\n", name, APP_VERSION_MAJOR, APP_VERSION_MINOR, APP_VERSION_PATCH);
    else
        return -1;
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace platform
