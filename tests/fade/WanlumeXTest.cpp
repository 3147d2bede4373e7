// The real libwanlume.so, loaded and unloaded by the tests, under an X server with faked input.
// Qt and GoogleTest first: Xlib's macros (Status, Bool, None) break their headers.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "tests/fade/PrivateXvfb.h"
#include "tests/fade/WindowManagerProcess.h"
#include "tests/fade/XTestSession.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

const char *const kLibrary = BIN_DIR "/libwanlume.so";

class Wanlume {
public:
    Wanlume() { handle_ = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL); }
    ~Wanlume() { unload(); }
    bool loaded() const { return handle_ != nullptr; }
    int setHook(Window w) { return call("SetHook", w); }
    int clearHook(Window w) { return call("ClearHook", w); }
    int fade(Window w) { return call("Fade", w); }
    void unload()
    {
        if (handle_)
            dlclose(handle_);
        handle_ = nullptr;
    }

private:
    int call(const char *name, Window w)
    {
        auto fn = reinterpret_cast<int (*)(unsigned long)>(dlsym(handle_, name));
        return fn ? fn(w) : -1;
    }
    void *handle_ = nullptr;
};

// The library in another process; it stays loaded there until stop().
class Probe {
public:
    Probe(const QStringList &calls, const QString &display = {})
    {
        if (!display.isEmpty()) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", display);
            process_.setProcessEnvironment(env);
        }
        process_.start(BIN_DIR "/wanlume_probe", QStringList{kLibrary} + calls);
        if (process_.waitForStarted(5000))
            while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
            }
        results_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~Probe() { stop(); }
    // "1 0 ..." as the calls returned.
    QString results() const { return results_; }
    void stop()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    QString results_;
};

QString Id(Window w) { return QString::number(w); }

int ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(begin(tasks), end(tasks)));
}

// Scene on the session display: red everywhere, a blue target at (100, 100) of 200 x 150,
// so its rectangle is left 100, top 100, right 300, bottom 250.
class WanlumeX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.problem().empty())
            GTEST_SKIP() << x.problem();
        ASSERT_TRUE(lib.loaded()) << dlerror();
        red = x.colour("red");
        blue = x.colour("blue");
        x.buildScene(red, blue, 100, 100, 200, 150);
    }

    bool confinedAt301() { return x.deliver(301, 120).press == None; }

    XTestSession x;
    Wanlume lib;
    unsigned long red = 0, blue = 0;
};

TEST(WanlumeExports, ExactlyTheThreeFunctions)
{
    FILE *nm = popen((std::string("nm -D --defined-only ") + kLibrary).c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::string s(line);
        const auto end = s.find_last_not_of(" \n");
        const auto start = s.find_last_of(' ', end);
        names.insert(s.substr(start + 1, end - start));
    }
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, (std::set<std::string>{"ClearHook", "Fade", "SetHook"}));
}

TEST_F(WanlumeX, ConfinementBoundsAreInclusive)
{
    ASSERT_EQ(lib.setHook(x.target()), 1);
    const Window target = x.target(), catcher = x.catcher(), nobody = None;
    struct Case { int x, y; Window to; };
    const Case cases[] = {
        {200, 120, target},  {100, 120, target},  {299, 249, target},
        {300, 120, catcher}, {200, 250, catcher}, {300, 250, catcher}, // right and bottom count
        {301, 120, nobody},  {99, 120, nobody},   {200, 99, nobody},   {200, 251, nobody},
        {5, 5, nobody},      {600, 600, nobody},
    };
    for (const Case &c : cases) {
        const auto got = x.deliver(c.x, c.y);
        EXPECT_EQ(got.press, c.to) << "press at " << c.x << "," << c.y;
        EXPECT_EQ(got.motion, c.to) << "motion to " << c.x << "," << c.y;
    }
    ASSERT_EQ(lib.clearHook(x.target()), 1);
    EXPECT_EQ(x.deliver(301, 120).press, catcher);
    EXPECT_EQ(x.deliver(5, 5).motion, catcher);
}

TEST_F(WanlumeX, OneConfinedWindowPerDisplayForEveryProcess)
{
    ASSERT_EQ(lib.setHook(x.target()), 1);
    EXPECT_EQ(lib.setHook(x.target()), 0);
    EXPECT_EQ(lib.setHook(x.catcher()), 0);
    EXPECT_EQ(Probe({"set", Id(x.catcher())}).results(), "0");
    // Another process may name the window but cannot lift what this one set.
    EXPECT_EQ(Probe({"clear", Id(x.target())}).results(), "1");
    EXPECT_TRUE(confinedAt301());
    // Another handle changes nothing.
    EXPECT_EQ(lib.clearHook(x.catcher()), 0);
    EXPECT_TRUE(confinedAt301());

    ASSERT_EQ(lib.clearHook(x.target()), 1);
    EXPECT_FALSE(confinedAt301());
    EXPECT_EQ(lib.clearHook(x.target()), 0); // nothing recorded any more

    {
        Probe other({"set", Id(x.target())});
        EXPECT_EQ(other.results(), "1");
        EXPECT_TRUE(confinedAt301());
        EXPECT_EQ(lib.setHook(x.target()), 0);
    }
    // The record went with the process that made it.
    EXPECT_TRUE(WaitFor(3000, [&] { return !confinedAt301(); }));
    EXPECT_EQ(lib.setHook(x.target()), 1);
}

TEST_F(WanlumeX, ClearHookLiftsTheConfinementAndLeavesTheFade)
{
    ASSERT_EQ(lib.setHook(x.target()), 1);
    ASSERT_EQ(lib.fade(x.target()), 1);
    ASSERT_TRUE(WaitFor(3000, [&] { return x.pixelAt(10, 10) != red; })); // first step shown
    ASSERT_EQ(lib.clearHook(x.target()), 1);
    EXPECT_EQ(x.deliver(301, 120).press, x.catcher()); // through the grey copy
    EXPECT_TRUE(WaitFor(10000, [&] { return x.rgbAt(10, 10).nearGrey(); }));
    EXPECT_EQ(x.pixelAt(200, 170), blue);
}

TEST_F(WanlumeX, UnloadingLiftsTheConfinement)
{
    ASSERT_EQ(lib.setHook(x.target()), 1);
    ASSERT_TRUE(confinedAt301());
    lib.unload();
    EXPECT_EQ(dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr) << "library still mapped";
    EXPECT_EQ(x.deliver(301, 120).press, x.catcher());
    EXPECT_EQ(Probe({"set", Id(x.target())}).results(), "1");
}

TEST_F(WanlumeX, BadWindowIdsFailWithoutEndingTheProcess)
{
    const Window gone = x.unusedId();
    EXPECT_EQ(lib.setHook(gone), 0);
    EXPECT_EQ(lib.clearHook(gone), 0);
    EXPECT_EQ(lib.fade(gone), 1);
    EXPECT_EQ(lib.setHook(0), 0);
    // Nothing stayed behind from the failed calls.
    EXPECT_EQ(x.deliver(600, 600).press, x.catcher());
    EXPECT_EQ(lib.setHook(x.target()), 1);
    EXPECT_EQ(lib.clearHook(x.target()), 1);
}

TEST_F(WanlumeX, FadeTurnsTheScreenGreyAroundTheLiveWindow)
{
    const Rgb8 before = x.rgbAt(10, 10);
    ASSERT_FALSE(before.nearGrey());
    EXPECT_EQ(lib.fade(x.target()), 1);
    ASSERT_TRUE(WaitFor(10000, [&] { return x.rgbAt(10, 10).nearGrey(); }));
    // Red ends near its grey target of 76.
    const Rgb8 after = x.rgbAt(10, 10);
    EXPECT_NEAR(after.r, 76, 5);
    for (auto [px, py] : {std::pair{300, 120}, {99, 120}, {150, 99}, {150, 250}, {1000, 900}})
        EXPECT_TRUE(x.rgbAt(px, py).nearGrey()) << px << "," << py;
    for (auto [px, py] : {std::pair{100, 100}, {299, 249}, {200, 170}})
        EXPECT_EQ(x.pixelAt(px, py), blue) << px << "," << py;

    // The window stays live under the fade, and clicks pass through the grey copy.
    const unsigned long green = x.colour("green");
    x.paintTarget(green);
    EXPECT_EQ(x.pixelAt(200, 170), green);
    EXPECT_EQ(x.deliver(10, 10).press, x.catcher());

    // Unloading takes the grey copy away.
    lib.unload();
    EXPECT_TRUE(WaitFor(3000, [&] { return x.pixelAt(10, 10) == red; }));
}

TEST_F(WanlumeX, SecondFadeCapturesAfreshAroundTheWindowsNewPlace)
{
    ASSERT_EQ(lib.fade(x.target()), 1);
    ASSERT_TRUE(WaitFor(10000, [&] { return x.rgbAt(10, 10).nearGrey(); }));
    // The old place shows the live red beneath; the new place is under the grey copy.
    x.moveTarget(400, 300);
    EXPECT_EQ(x.pixelAt(150, 150), red);
    ASSERT_EQ(lib.fade(x.target()), 1);
    ASSERT_TRUE(WaitFor(10000, [&] { return x.rgbAt(150, 150).nearGrey(); }));
    EXPECT_EQ(x.pixelAt(450, 350), blue);
    EXPECT_TRUE(x.rgbAt(10, 10).nearGrey());
}

TEST_F(WanlumeX, FadeFollowsTheConfinedWindowsNewPlace)
{
    ASSERT_EQ(lib.setHook(x.target()), 1);
    x.moveTarget(400, 300);
    ASSERT_EQ(lib.fade(x.target()), 1);
    EXPECT_EQ(x.deliver(500, 400).press, x.target());
    EXPECT_EQ(x.deliver(200, 120).press, None);
}

// A grey copy without its window would freeze the desktop for good: it goes with the window.
TEST_F(WanlumeX, DestroyingTheWindowTakesTheFadeAwayMidRun)
{
    const int threads = ThreadCount();
    ASSERT_EQ(lib.fade(x.target()), 1);
    ASSERT_TRUE(WaitFor(3000, [&] { return x.pixelAt(10, 10) != red; })); // first step shown
    x.destroyTarget();
    EXPECT_TRUE(WaitFor(3000, [&] { return x.pixelAt(10, 10) == red; }));
    EXPECT_EQ(x.pixelAt(1000, 900), red);
    EXPECT_EQ(x.pixelAt(150, 150), red); // the catcher shows where the window was
    EXPECT_TRUE(WaitFor(3000, [&] { return ThreadCount() == threads; })) << "fade thread left";
}

TEST_F(WanlumeX, UnmappingTheWindowTakesTheFinishedFadeAway)
{
    const int threads = ThreadCount();
    ASSERT_EQ(lib.fade(x.target()), 1);
    ASSERT_TRUE(WaitFor(10000, [&] { return x.rgbAt(10, 10).nearGrey(); }));
    // Other changes to the window leave the grey copy in place.
    x.moveTarget(120, 110);
    EXPECT_FALSE(WaitFor(600, [&] { return !x.rgbAt(10, 10).nearGrey(); }));
    x.unmapTarget();
    EXPECT_TRUE(WaitFor(3000, [&] { return x.pixelAt(10, 10) == red; }));
    EXPECT_EQ(x.pixelAt(1000, 900), red);
    EXPECT_TRUE(WaitFor(3000, [&] { return ThreadCount() == threads; })) << "fade thread left";

    // A window that is not shown gets no grey copy at all.
    EXPECT_EQ(lib.fade(x.target()), 1);
    EXPECT_FALSE(WaitFor(1200, [&] { return x.pixelAt(10, 10) != red; })); // two steps' time
    EXPECT_EQ(ThreadCount(), threads);
}

// A private 640 x 480 server for the tests that change the display for everyone on it.
class WanlumePrivateDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.name().empty())
            GTEST_SKIP() << "cannot start a private Xvfb";
        session = std::make_unique<XTestSession>(server.name().c_str());
        ASSERT_EQ(session->problem(), "");
    }

    PrivateXvfb server{24, 640, 480};
    const QString display = QString::fromStdString(server.name());
    std::unique_ptr<XTestSession> session;
};

// Under a window manager the window the user sees is the manager's frame around the client:
// its title bar and border take input and keep their look like the client itself.
TEST_F(WanlumePrivateDisplay, UnderAWindowManagerTheFrameCountsAsTheWindow)
{
    XTestSession &x = *session;
    WindowManagerProcess wm(server.name());
    ASSERT_EQ(wm.problem(), "");
    const unsigned long red = x.colour("red"), blue = x.colour("blue");
    x.buildScene(red, blue, 100, 100, 200, 150, true);
    const Window frame = x.waitForFrame(5000);
    ASSERT_NE(frame, None) << "the window manager did not take the window";

    Display *d = x.display();
    XWindowAttributes f;
    ASSERT_TRUE(XGetWindowAttributes(d, frame, &f));
    int clientX = 0, clientY = 0;
    Window child = None;
    XTranslateCoordinates(d, x.target(), DefaultRootWindow(d), 0, 0, &clientX, &clientY, &child);
    const int frameRight = f.x + f.width + 2 * f.border_width - 1; // last pixel, border included
    const int titleX = clientX + 100, titleY = (f.y + clientY) / 2;
    ASSERT_LT(f.y, titleY);
    ASSERT_LT(titleY, clientY);
    // The manager paints its title bar once the frame is shown.
    ASSERT_TRUE(WaitFor(3000, [&] { return !x.rgbAt(titleX, titleY).nearGrey(); }));
    const unsigned long title = x.pixelAt(titleX, titleY);
    const unsigned long border = x.pixelAt(frameRight, clientY + 20);
    ASSERT_FALSE(x.rgbAt(frameRight, clientY + 20).nearGrey()); // so a fade would show

    Probe hook({"set", Id(x.target())}, display);
    ASSERT_EQ(hook.results(), "1");
    auto frameTakesInput = [&] {
        EXPECT_EQ(x.topLevelAt(titleX, titleY), frame) << "title bar";
        EXPECT_EQ(x.topLevelAt(frameRight, clientY + 20), frame) << "right border";
        EXPECT_EQ(x.deliver(clientX + 100, clientY + 70).press, x.target());
        EXPECT_EQ(x.deliver(frameRight + 2, clientY + 20).press, None); // right bound inclusive
        EXPECT_EQ(x.deliver(titleX, f.y - 1).press, None);
    };
    frameTakesInput();

    // A fade from another process keeps the frame live and the confinement on it.
    Probe fade({"fade", Id(x.target())}, display);
    ASSERT_EQ(fade.results(), "1");
    ASSERT_TRUE(WaitFor(10000, [&] { return x.rgbAt(10, 10).nearGrey(); }));
    EXPECT_EQ(x.pixelAt(titleX, titleY), title);
    EXPECT_EQ(x.pixelAt(frameRight, clientY + 20), border);
    frameTakesInput();
}

TEST_F(WanlumePrivateDisplay, ConfinementCoversTheScreenAfterAResize)
{
    XTestSession &x = *session;
    auto xrandr = [&](const QStringList &args) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start("xrandr", args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    x.buildScene(x.colour("red"), x.colour("blue"), 40, 40, 100, 80);
    // Xvfb shrinks only with its one output off, and grows back to its start size at most.
    ASSERT_TRUE(xrandr({"--output", "screen", "--off", "--fb", "320x240"}))
        << "xrandr failed (scripts/setup.sh installs it)";

    Probe hook({"set", Id(x.target())}, display);
    ASSERT_EQ(hook.results(), "1");
    ASSERT_TRUE(xrandr({"--fb", "640x480", "--output", "screen", "--auto"}));
    EXPECT_TRUE(WaitFor(3000, [&] { return x.deliver(600, 400).press == None; }))
        << "the grown area is not confined";
    EXPECT_EQ(x.deliver(330, 250).press, None);
    EXPECT_EQ(x.deliver(60, 60).press, x.target());

    // Shrinking and growing again, the blocker still follows.
    ASSERT_TRUE(xrandr({"--output", "screen", "--off", "--fb", "320x240"}));
    ASSERT_TRUE(xrandr({"--fb", "640x480", "--output", "screen", "--auto"}));
    EXPECT_TRUE(WaitFor(3000, [&] { return x.deliver(600, 400).press == None; }));
    EXPECT_EQ(x.deliver(60, 60).press, x.target());
}

// Screens of other depths, each on a private server.
TEST(WanlumeDepths, SixteenBitLayoutsFadeOtherDepthsStayAsTheyAre)
{
    // Kept to the top bits of each channel, red settles short of grey: 5-6-5 stops after six
    // steps at (72, 68, 64); 5-5-5 reaches (72, 64, 64) and runs all eleven steps.
    struct Case { int depth; unsigned long redMask; bool fades; Rgb8 last; };
    const Case cases[] = {{16, 0xf800, true, {72, 68, 64}},
                          {15, 0x7c00, true, {72, 64, 64}},
                          {8, 0, false, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        PrivateXvfb server(c.depth, 320, 240);
        if (server.name().empty())
            GTEST_SKIP() << "cannot start a private Xvfb";
        XTestSession x(server.name().c_str());
        ASSERT_EQ(x.problem(), "");
        const Visual *v = DefaultVisual(x.display(), DefaultScreen(x.display()));
        if (c.fades) {
            ASSERT_EQ(v->red_mask, c.redMask);
        }
        const unsigned long red = x.colour("red"), blue = x.colour("blue");
        x.buildScene(red, blue, 40, 40, 100, 80);

        Probe probe({"fade", Id(x.target())}, QString::fromStdString(server.name()));
        EXPECT_EQ(probe.results(), "1");
        if (c.fades) {
            auto settled = [&](int px, int py) {
                const Rgb8 p = x.rgbAt(px, py);
                return p.r == c.last.r && p.g == c.last.g && p.b == c.last.b;
            };
            EXPECT_TRUE(WaitFor(10000, [&] { return settled(10, 10); }));
            EXPECT_TRUE(settled(300, 200));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // two steps' time
            EXPECT_EQ(x.pixelAt(10, 10), red);
        }
        EXPECT_EQ(x.pixelAt(60, 60), blue);
        probe.stop();
    }
}

} // namespace
