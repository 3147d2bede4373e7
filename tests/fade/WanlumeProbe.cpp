// A second process for the library tests: loads libwanlume.so, runs the calls named on the
// command line against DISPLAY, prints their results on one line, then keeps the library loaded
// until its standard input closes.
//   wanlume_probe <library> (set|clear|fade) <window> [(set|clear|fade) <window>]...
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 4 || argc % 2)
        return 2;
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using Fn = int (*)(unsigned long);
    for (int i = 2; i < argc; i += 2) {
        const char *name = !std::strcmp(argv[i], "set")     ? "SetHook"
                           : !std::strcmp(argv[i], "clear") ? "ClearHook"
                                                            : "Fade";
        auto fn = reinterpret_cast<Fn>(dlsym(lib, name));
        std::printf("%d ", fn(std::strtoul(argv[i + 1], nullptr, 0)));
    }
    std::printf("\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    dlclose(lib);
    return 0;
}
