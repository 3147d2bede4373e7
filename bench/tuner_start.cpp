// tuner_start QELVOR RUNS
// Starts the tuner RUNS times on $DISPLAY and prints, for each start, the milliseconds from the
// start of the process to its window "Swiftane" being viewable, then the median and the worst.
// The interface lister runs inside that time, as the tuner waits for it before showing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool tunerViewable(Display *display)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    bool found = false;
    std::function<void(Window)> walk = [&](Window window) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, netWmName, 0, 64, False, utf8, &type, &format, &count, &after,
                               &data) == Success && data) {
            const bool named = std::string(reinterpret_cast<char *>(data), count) == "Swiftane";
            XFree(data);
            XWindowAttributes attributes;
            if (named && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
                found = true;
        }
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!found && XQueryTree(display, window, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i)
                walk(children[i]);
            if (children)
                XFree(children);
        }
    };
    walk(DefaultRootWindow(display));
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tuner_start QELVOR RUNS\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tuner_start: no X display\n");
        return 1;
    }
    const int runs = std::atoi(argv[2]);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(argv[1], argv[1], static_cast<char *>(nullptr));
            _exit(127);
        }
        double ms = -1;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            if (tunerViewable(display)) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (ms < 0) {
            std::printf("run %d: no window within 20 s\n", run + 1);
            continue;
        }
        times.push_back(ms);
        // Let the window go before the next start, so it is not found again.
        while (tunerViewable(display))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(display);
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    std::printf("start to window shown: median %.0f ms, worst %.0f ms over %zu starts (target < 300 ms)\n",
                times[times.size() / 2], times.back(), times.size());
    return 0;
}
