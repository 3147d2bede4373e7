// The command lines of the recorder and of `statorra --json`: a wrong option is named, with what
// it takes, and nothing is recorded.
#include "history/CommandLine.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case {
    QStringList arguments;
    int interval;         // when accepted
    const char *message;  // when refused
};

TEST(CommandLine, RecorderIntervalNamesTheWrongOptionAndWhatItTakes)
{
    const Case cases[] = {
        {{}, 30, nullptr},
        {{"--interval", "60"}, 60, nullptr},
        {{"--interval", "1"}, 1, nullptr},
        {{"--interval", "3600"}, 3600, nullptr},
        {{"--interval", "x"}, 0, "--interval takes a whole number of seconds from 1 to 3600, not \"x\""},
        {{"--interval", "0"}, 0, "--interval takes a whole number of seconds from 1 to 3600, not \"0\""},
        {{"--interval", "3601"}, 0, "--interval takes a whole number of seconds from 1 to 3600, not \"3601\""},
        {{"--interval", "1.5"}, 0, "--interval takes a whole number of seconds from 1 to 3600, not \"1.5\""},
        {{"--interval"}, 0, "--interval needs a number of seconds, from 1 to 3600"},
        {{"--intervall", "30"}, 0, "unknown option \"--intervall\"; recording takes only --interval SECONDS"},
        {{"30"}, 0, "unknown option \"30\"; recording takes only --interval SECONDS"},
    };
    for (const Case &c : cases) {
        const auto got = history::recorderInterval(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        if (c.message) {
            ASSERT_FALSE(got) << shown;
            EXPECT_EQ(got.error().message, QString::fromUtf8(c.message)) << shown;
        } else {
            ASSERT_TRUE(got) << shown;
            EXPECT_EQ(*got, c.interval) << shown;
        }
    }
}

TEST(CommandLine, JsonInterfaceNamesTheWrongOption)
{
    EXPECT_EQ(*history::jsonInterface({}), QString());
    EXPECT_EQ(*history::jsonInterface({"--interface", "eth0"}), "eth0");
    const struct {
        QStringList arguments;
        const char *message;
    } refused[] = {
        {{"--interface"}, "--interface needs the name of a recorded interface"},
        {{"--interface", ""}, "--interface needs the name of a recorded interface"},
        {{"--iface", "eth0"}, "unknown option \"--iface\"; --json takes only --interface NAME"},
    };
    for (const auto &c : refused) {
        const auto got = history::jsonInterface(c.arguments);
        ASSERT_FALSE(got) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(got.error().message, QString::fromUtf8(c.message));
    }
}

// Both programs as a person runs them: the message, the usage, status 2, no recording made.
TEST(CommandLine, ABadIntervalStopsBothProgramsBeforeAnythingIsRecorded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("traffic.sqlite3"));
    const struct {
        QString program;
        QStringList arguments;
        const char *said;
    } runs[] = {
        {QStringLiteral(BIN_DIR "/statorra-recorder"), {"--interval", "x"},
         "statorra-recorder: --interval takes a whole number of seconds from 1 to 3600, not \"x\"\n"
         "Usage: statorra-recorder [--interval SECONDS]\n"},
        {QStringLiteral(BIN_DIR "/Statorra"), {"--record", "--interval", "x"},
         "statorra: --interval takes a whole number of seconds from 1 to 3600, not \"x\"\n"
         "Usage: statorra "},
    };
    for (const auto &run : runs) {
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("STATORRA_DB"), database);
        p.setProcessEnvironment(environment);
        p.start(run.program, run.arguments);
        ASSERT_TRUE(p.waitForFinished(10000)) << run.program.toStdString();
        EXPECT_EQ(p.exitCode(), 2) << run.program.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).startsWith(QString::fromUtf8(run.said)))
            << run.program.toStdString();
        EXPECT_FALSE(QFile::exists(database)) << "nothing recorded";
    }
}

} // namespace
