#pragma once

#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/fakes/FakeInterfaceTable.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/RecordingRegistryStore.h"
#include "tuner/InterfacePage.h"
#include "tuner/PacingFiles.h"
#include "tuner/TrafficPanel.h"
#include "tuner/a.h"
#include "tuner/clsRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tuner_testing {

// A tuner window over a registry file, an interface table and a program folder of the test's own.
// The window's timers are stopped: the test drives each tick.
class TunerFixture : public ::testing::Test {
protected:
    TunerFixture()
    {
        writeFile(QStringLiteral("timer.tmr"), "pacing");
        table.setRows({fakes::makeRow(1, QStringLiteral("lo"), 0, 0, platform::IfTypeLoopback),
                       fakes::makeRow(2, QStringLiteral("eth0"))});
    }

    void writeFile(const QString &name, const QByteArray &content, const QString &where = {})
    {
        const QString in = where.isEmpty() ? folder.path() : where;
        ASSERT_TRUE(QDir().mkpath(in));
        QFile file(QDir(in).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The lister's output as the window will find it: "first", the ids, "last", in the folder
    // that takes the window's transient files (the cache, when the test runs as root).
    void listInterfaces(const QStringList &ids)
    {
        QByteArray text = "\"first\"\n";
        for (const QString &id : ids)
            text += "\"" + id.toUtf8() + "\"\n";
        writeFile(QStringLiteral("interfaz.txt"), text + "\"last\"\n",
                  tuner::PacingFiles(folder.path(), cacheFolder()).transientFolder());
    }
    QString cacheFolder() const { return cache.filePath(QStringLiteral("qelvor")); }
    void setEnglish(bool on)
    {
        const QString marker = QDir(folder.path()).filePath(QStringLiteral("english.dll"));
        if (on)
            writeFile(QStringLiteral("english.dll"), {});
        else
            QFile::remove(marker);
    }

    void open()
    {
        window = std::make_unique<tuner::a>(
            TunerServices{recorder, table, clock, folder.path(), cacheFolder(), helper,
                          procSys, configFolder});
        stopTimers();
        recorder.writes.clear();
    }
    void stopTimers()
    {
        window->interfacePage().Timer1.stop();
        window->trafficPanel().tmrUpdate.stop();
        window->trafficPanel().tmrGraficas.stop();
    }

    tuner::RegistryValue read(const QString &key, const QString &name)
    {
        return registry.GetRegistryValue(platform::RegistryRoot::LocalMachine, key, name);
    }
    void store(const QString &key, const QString &name, const tuner::RegistryValue &value)
    {
        ASSERT_TRUE(registry.SetRegistryValue(platform::RegistryRoot::LocalMachine, key, name, value));
    }

    QTemporaryDir folder;
    QTemporaryDir cache;
    QTemporaryDir data;
    platform::SqliteRegistryStore sqlite{data.filePath(QStringLiteral("registry.sqlite3"))};
    fakes::RecordingRegistryStore recorder{sqlite};
    tuner::clsRegistry registry{sqlite};
    fakes::FakeInterfaceTable table;
    fakes::ManualClock clock;
    tuner::HelperLaunch helper;                      // none: the window writes the store alone
    QString procSys = QStringLiteral("/proc/sys");
    QString configFolder;
    std::unique_ptr<tuner::a> window;
};

} // namespace tuner_testing
