// interfaz: writes "interfaz.txt" beside itself, naming the machine's network interfaces for the
// tuner: a first item, one quoted interface name per line, and a last item. The tuner takes the
// items between the first and the last as the names of its per-interface registry keys.
#include "platform/StandardOptions.h"

#include <net/if.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kUsage =
    "Usage: interfaz [FOLDER]\n"
    "Writes interfaz.txt, the list of this computer's network interfaces that the Swiftane tuner\n"
    "reads at start, into FOLDER (by default the folder of this program). The tuner runs it.\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n";

std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string folder(path);
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

// A name the tuner can take as one item and as one key: no quote (items cannot hold one) and no
// backslash (it would split the key path).
bool usable(const char *name) { return std::strpbrk(name, "\"\\") == nullptr; }

} // namespace

// With no argument the file goes beside the program; the tuner names another folder (the user's
// cache) when the program folder is not the user's own, as an installed one is, or runs as root.
int main(int argc, char **argv)
{
    if (const int answered = platform::answerStandardOption(argc, argv, "interfaz", kUsage); answered >= 0)
        return answered;
    const std::string folder = argc > 1 ? std::string(argv[1]) : programFolder();
    const std::string target = folder + "/interfaz.txt";
    // Written aside and renamed into place, so a reader never sees half a file.
    const std::string temporary = target + ".tmp." + std::to_string(getpid());

    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "interfaz: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "\"interfaz\"\n");
    if (struct if_nameindex *names = if_nameindex()) {
        for (struct if_nameindex *entry = names; entry->if_index != 0; ++entry)
            if (usable(entry->if_name))
                std::fprintf(out, "\"%s\"\n", entry->if_name);
        if_freenameindex(names);
    }
    std::fprintf(out, "\"fin\"\n");
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "interfaz: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
