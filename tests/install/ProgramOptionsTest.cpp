// Every installed program answers --help and --version on the terminal, without a display and
// without doing anything else.
#include "tests/install/InstalledTree.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using install_test::InstalledTree;

namespace {

struct Program {
    const char *path;      // under the prefix
    const char *usage;     // the command its usage names
    const char *version;   // the name its version line gives
};

const Program kPrograms[] = {
    {"bin/tellurate", "tellurate", "tellurate"},
    {"bin/statorra", "statorra", "Statorra"},
    {"lib/tellurate/statorra-recorder", "statorra-recorder", "statorra-recorder"},
    {"lib/tellurate/echoprobe", "echoprobe", "echoprobe"},
#ifdef HAVE_TUNER
    {"bin/qelvor", "qelvor", "qelvor"},
    {"lib/tellurate/qelvor-apply", "qelvor-apply", "qelvor-apply"},
    {"lib/tellurate/interfaz", "interfaz", "interfaz"},
#endif
};

struct Answer {
    int exitCode = -1;
    QByteArray out, err;
};

Answer ask(const QString &program, const QString &option)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(program, {option});
    process.closeWriteChannel();   // a helper that reads requests would see the end at once
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

class ProgramOptions : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.log(); }
    InstalledTree tree;
};

} // namespace

TEST_F(ProgramOptions, EveryProgramAnswersHelpAndVersionWithoutADisplay)
{
    for (const Program &p : kPrograms) {
        SCOPED_TRACE(p.path);
        const QString path = tree.path(QString::fromLatin1(p.path));
        const Answer help = ask(path, QStringLiteral("--help"));
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QByteArray("Usage: ") + p.usage)) << help.out.toStdString();
        EXPECT_EQ(help.err, QByteArray());

        const Answer version = ask(path, QStringLiteral("--version"));
        EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
        EXPECT_EQ(version.out, QByteArray(p.version) + " " SUITE_VERSION "\n");
        EXPECT_EQ(version.err, QByteArray());
    }
    // Answering is all they did: the interface lister wrote no list beside itself.
    EXPECT_FALSE(QFileInfo::exists(tree.path(QStringLiteral("lib/tellurate/interfaz.txt"))));
}

TEST_F(ProgramOptions, TheTableNamesEveryInstalledProgram)
{
    QStringList listed;
    for (const Program &p : kPrograms)
        listed << QFileInfo(tree.path(QString::fromLatin1(p.path))).canonicalFilePath();
    const QDir folder(tree.path(QStringLiteral("lib/tellurate")));
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Executable))
        EXPECT_TRUE(listed.contains(file.canonicalFilePath())) << file.fileName().toStdString() << " is not asked";
    for (const QFileInfo &file : QDir(tree.path(QStringLiteral("bin"))).entryInfoList(QDir::Files))
        EXPECT_TRUE(listed.contains(file.canonicalFilePath())) << file.fileName().toStdString() << " is not asked";
}

TEST_F(ProgramOptions, AnUnknownOptionOfAHelperIsRefusedWithItsUsage)
{
    // The helpers take no arguments: anything else is refused, not taken as a request.
    for (const char *helper : {"lib/tellurate/echoprobe"
#ifdef HAVE_TUNER
                               , "lib/tellurate/qelvor-apply"
#endif
         }) {
        SCOPED_TRACE(helper);
        const Answer refused = ask(tree.path(QString::fromLatin1(helper)), QStringLiteral("--frobnicate"));
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.out, QByteArray());
        EXPECT_TRUE(refused.err.startsWith("Usage: ")) << refused.err.toStdString();
    }
}
