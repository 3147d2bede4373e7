// The library's whole interface: three C functions taking an X window id.
//   SetHook(window)   1 when mouse input is now confined to the window's rectangle; 0 when a
//                     window is already confined on the display (by any process) or it failed.
//   ClearHook(window) 0 unless the window is the confined one; otherwise 1. The confinement is
//                     lifted only when this process set it; one set elsewhere stays. A fade
//                     goes on.
//   Fade(window)      always 1; fades the screen outside the window to grey in 500 ms steps.
// Unloading the library, or ending the process, lifts what this process set.

#include "fade/Confinement.h"
#include "fade/FadeRun.h"
#include "fade/WindowGeometry.h"
#include "fade/XConnection.h"

#include <memory>
#include <mutex>

#define WANLUME_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct LibraryState {
    std::mutex lock;
    std::unique_ptr<wanlume::Confinement> hook;
    std::unique_ptr<wanlume::FadeRun> fade;

    // Runs on dlclose and at process exit.
    ~LibraryState()
    {
        std::lock_guard guard(lock);
        fade.reset();
        hook.reset();
        wanlume::XConnection::uninstallHandler();
    }
};

LibraryState g_state;

} // namespace

WANLUME_EXPORT int SetHook(unsigned long window)
{
    std::lock_guard guard(g_state.lock);
    if (g_state.hook)
        return 0;
    g_state.hook = wanlume::Confinement::set(window);
    return g_state.hook ? 1 : 0;
}

WANLUME_EXPORT int ClearHook(unsigned long window)
{
    std::lock_guard guard(g_state.lock);
    wanlume::XConnection conn;
    if (!conn.ok() || window == None)
        return 0;
    const auto record = wanlume::ReadConfinement(conn.display());
    if (conn.failedSinceLast() || !record || record->window != window)
        return 0;
    if (g_state.hook && g_state.hook->blocker() == record->blocker)
        g_state.hook.reset();
    return 1;
}

WANLUME_EXPORT int Fade(unsigned long window)
{
    std::lock_guard guard(g_state.lock);
    // The capture shows an earlier fade as it looks now; that run ends (and its overlay goes)
    // only once the new overlay covers the screen, and stays when the new one cannot start.
    auto run = wanlume::FadeRun::start(window);
    if (!run)
        return 1;
    g_state.fade = std::move(run);

    // A fade takes the confined window's rectangle afresh, as the window may have moved.
    wanlume::XConnection conn;
    if (conn.ok()) {
        const auto record = wanlume::ReadConfinement(conn.display());
        if (!conn.failedSinceLast() && record && record->window == window)
            wanlume::ShapeBlockerHole(conn.display(), record->blocker, g_state.fade->rect());
        conn.failedSinceLast();
    }
    return 1;
}
