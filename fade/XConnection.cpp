#include "fade/XConnection.h"

#include <array>
#include <atomic>
#include <mutex>

namespace wanlume {
namespace {

using Handler = int (*)(Display *, XErrorEvent *);

struct Slot {
    std::atomic<Display *> display{nullptr};
    std::atomic<int> errors{0};
};

// Only a few connections are open at once: the confinement's, the fade's and one per call.
std::array<Slot, 16> g_slots;
std::mutex g_installLock;
std::atomic<Handler> g_previous{nullptr};

int ChainingHandler(Display *display, XErrorEvent *event)
{
    for (Slot &s : g_slots) {
        if (s.display.load() == display) {
            s.errors.fetch_add(1);
            return 0;
        }
    }
    const Handler previous = g_previous.load();
    return previous ? previous(display, event) : 0;
}

// Called on every connection opened, so a handler the caller set in between is chained too.
void InstallHandler()
{
    std::lock_guard lock(g_installLock);
    const Handler previous = XSetErrorHandler(ChainingHandler);
    if (previous != ChainingHandler)
        g_previous = previous;
}

} // namespace

XConnection::XConnection()
{
    InstallHandler();
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return;
    for (int i = 0; i < int(g_slots.size()); ++i) {
        Display *expected = nullptr;
        if (g_slots[i].display.compare_exchange_strong(expected, d)) {
            g_slots[i].errors = 0;
            slot_ = i;
            display_ = d;
            return;
        }
    }
    XCloseDisplay(d); // no free slot: better no connection than an unguarded one
}

void XConnection::close()
{
    if (!display_)
        return;
    XSync(display_, False);
    XCloseDisplay(display_);
    g_slots[slot_].display = nullptr;
    display_ = nullptr;
    slot_ = -1;
}

bool XConnection::failedSinceLast()
{
    XSync(display_, False);
    return g_slots[slot_].errors.exchange(0) != 0;
}

void XConnection::uninstallHandler()
{
    std::lock_guard lock(g_installLock);
    const Handler current = XSetErrorHandler(g_previous.load());
    if (current != ChainingHandler)
        XSetErrorHandler(current); // someone replaced ours since: leave theirs in place
    g_previous = nullptr;
}

} // namespace wanlume
