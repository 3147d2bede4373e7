// The tuner and its interface lister as real processes.
#include "tuner/InterfaceIdList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/EventLoop.h"

#include <unistd.h>

namespace {

TEST(TunerProcess, ASecondCopyEndsAtOnceAndLeavesTheFirstRunning)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TELLURATE_REGISTRY"), home.filePath(QStringLiteral("registry.sqlite3")));

    QProcess first, second;
    for (QProcess *p : {&first, &second}) {
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(BIN_DIR "/qelvor"));
    }
    first.start();
    ASSERT_TRUE(first.waitForStarted(5000));
    const QString lock = QDir(runtime).filePath(QStringLiteral("qelvor-%1.lock").arg(getuid()));
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(lock); }, 20000)) << "the first copy holds the lock";

    second.start();
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy ends by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty()) << "without a message";
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
    // A lock left by a copy that died does not keep the next one out.
    second.start();
    ASSERT_TRUE(second.waitForStarted(5000));
    EXPECT_FALSE(second.waitForFinished(1500)) << "the next copy runs";
    second.kill();
    second.waitForFinished(5000);
}

TEST(TunerProcess, WithoutAPrivateRuntimeFolderTheLockGoesToTheUsersCacheNotASharedFolder)
{
    // No runtime folder, or one that anyone may write to: the lock goes to a folder of the
    // user's own, where no other user can take its name first.
    for (const bool shared : {false, true}) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TELLURATE_REGISTRY"), home.filePath(QStringLiteral("registry.sqlite3")));
        env.insert(QStringLiteral("TMPDIR"), runtime);   // where a shared fallback would land
        if (shared)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess tuner;
        tuner.setProcessEnvironment(env);
        tuner.start(QStringLiteral(BIN_DIR "/qelvor"));
        ASSERT_TRUE(tuner.waitForStarted(5000));
        const QString lock = home.filePath(QStringLiteral("cache/qelvor/qelvor-%1.lock").arg(getuid()));
        EXPECT_TRUE(testing_support::waitUntil([&] { return QFile::exists(lock); }, 20000)) << shared;
        const QString socket = home.filePath(QStringLiteral("cache/qelvor/qelvor-%1.socket").arg(getuid()));
        EXPECT_TRUE(testing_support::waitUntil([&] { return QFileInfo::exists(socket); }, 5000))
            << "beside it, the socket that brings this copy to the front";
        EXPECT_TRUE(QDir(runtime).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).filter("qelvor").isEmpty()) << shared;
        tuner.kill();
        tuner.waitForFinished(5000);
    }
}

TEST(InterfaceLister, WritesTheMachinesInterfacesBetweenAFirstAndALastItem)
{
    QTemporaryDir folder;
    const QString lister = folder.filePath(QStringLiteral("interfaz"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BIN_DIR "/interfaz"), lister));
    ASSERT_EQ(QProcess::execute(lister, {}), 0);

    QFile out(folder.filePath(QStringLiteral("interfaz.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const tuner::InterfaceIdList list = tuner::InterfaceIdList::parse(out.readAll());
    ASSERT_GE(list.count(), 3);
    EXPECT_EQ(list.entries().first(), QStringLiteral("interfaz"));
    const QStringList onMachine = QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (onMachine.size() <= tuner::InterfaceIdList::kMaxEntries - 2) {
        EXPECT_EQ(list.entries().last(), QStringLiteral("fin"));
    }
    EXPECT_TRUE(list.ids().contains(QStringLiteral("lo")));
    for (const QString &id : list.ids())
        EXPECT_TRUE(onMachine.contains(id)) << id.toStdString();
}

TEST(InterfaceLister, WritesToTheFolderTheTunerNamesWhenItsOwnIsReadOnly)
{
    // An installed tuner's folder is read-only to its users: the file goes to their cache instead.
    QTemporaryDir folder, cache;
    ASSERT_TRUE(QFile::copy(QStringLiteral(BIN_DIR "/interfaz"), folder.filePath(QStringLiteral("interfaz"))));
    const QString output = QDir(cache.path()).filePath(QStringLiteral("qelvor"));

    const tuner::InterfaceIdList list = tuner::InterfaceIdList::load(folder.path(), output);
    EXPECT_TRUE(list.ids().contains(QStringLiteral("lo")));
    EXPECT_TRUE(QFile::exists(QDir(output).filePath(QStringLiteral("interfaz.txt"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("interfaz.txt")))) << "nothing beside the program";
}

} // namespace
