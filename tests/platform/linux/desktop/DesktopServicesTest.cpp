#include "platform/linux/desktop/DesktopWebOpener.h"
#include "platform/linux/desktop/DetachedProgramLauncher.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace platform;

namespace {

// Points PATH at one folder for the test's life.
class ScopedPath {
public:
    explicit ScopedPath(const QString &folder) : m_old(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
    ~ScopedPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

class DesktopServicesTest : public ::testing::Test {
protected:
    QString writeFile(const QString &name, const QByteArray &content, bool executable)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(DesktopServicesTest, StartsDetachedAndPassesArgumentsAsTheyAre)
{
    const QString out = dir.filePath("out.txt");
    const QString script = writeFile("tool.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OUT.tmp\" && mv \"$OUT.tmp\" \"$OUT\"\n", true);
    qputenv("OUT", out.toLocal8Bit());
    DetachedProgramLauncher launcher;
    const Status started = launcher.start(script, {"one two", "x;touch $OUT.injected"});
    qunsetenv("OUT");
    ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(out); }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "one two\nx;touch $OUT.injected\n") << "no shell between us and the program";
    EXPECT_FALSE(QFile::exists(out + ".injected"));
}

TEST_F(DesktopServicesTest, ProgramThatCannotStartIsAnError)
{
    DetachedProgramLauncher launcher;
    const Status missing = launcher.start(dir.filePath("absent"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);

    const Status plain = launcher.start(writeFile("notes.txt", "text", false));
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error().code, EACCES);

    EXPECT_FALSE(launcher.start("no-such-program-anywhere-42").ok());
}

TEST_F(DesktopServicesTest, ProgramsAndTheWebOpenerAreLookedUpOnPath)
{
    DetachedProgramLauncher launcher;
    DesktopWebOpener opener;
    {
        ScopedPath path(dir.path());
        EXPECT_TRUE(launcher.findProgram("hardinfo").isEmpty());
        EXPECT_FALSE(opener.available()) << "no xdg-open on PATH";

        const QString tool = writeFile("hardinfo", "#!/bin/sh\n", true);
        writeFile("xdg-open", "#!/bin/sh\n", true);
        writeFile("kinfocenter", "#!/bin/sh\n", false); // there, but not a program
        EXPECT_EQ(launcher.findProgram("hardinfo"), tool);
        EXPECT_TRUE(launcher.findProgram("kinfocenter").isEmpty());
        EXPECT_TRUE(opener.available());
    }
}

TEST_F(DesktopServicesTest, TheOpenersExitStatusSaysWhetherABrowserTookTheAddress)
{
    // Stand-ins for xdg-open: each records the address it got and ends with the status given.
    struct Case {
        int status;
        int code;          // of the error; 0 for success
        const char *words; // in its message
    };
    const Case cases[] = {{0, 0, ""},
                          {3, 3,
                           "no program to open web addresses was found (xdg-open needs a browser or a desktop "
                           "that names one)"},
                          {4, 4, "the program that should open it failed"},
                          {9, 9, "xdg-open ended with status 9"}};
    const QString seen = dir.filePath("seen.txt");
    qputenv("SEEN", seen.toLocal8Bit());
    DesktopWebOpener opener;
    ScopedPath path(dir.path());
    for (const Case &c : cases) {
        QFile::remove(seen);
        writeFile("xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"$SEEN\"\nexit %1\n").arg(c.status).toUtf8(),
                  true);
        std::optional<Status> outcome;
        opener.open(QUrl("http://www.tellurate.example/a b?x=1;touch"), [&](const Status &s) { outcome = s; });
        ASSERT_TRUE(testing_support::waitUntil([&] { return outcome.has_value(); })) << c.status;
        EXPECT_EQ(outcome->ok(), c.code == 0) << c.status;
        if (c.code != 0) {
            EXPECT_EQ(outcome->error().code, c.code);
            EXPECT_EQ(outcome->error().message, c.words);
        }
        QFile f(seen);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "http://www.tellurate.example/a%20b?x=1;touch") << "one argument, as encoded";
    }
    qunsetenv("SEEN");
}

} // namespace
