#include "core/LinkLabel.h"
#include "core/MessageBox.h"
#include "monitor/GetKeyValue.h"
#include "core/SiteInfo.h"
#include "monitor/StartSysInfo.h"
#include "monitor/frmAbout.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/fakes/FakeProgramLauncher.h"
#include "tests/fakes/FakeWebOpener.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

const QString kToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QString kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const QString kUnavailable = "System Information Is Unavailable At This Time";

// The real store, counting key opens and closes so a leaked key shows.
class CountingRegistry final : public RegistryStore {
public:
    explicit CountingRegistry(RegistryStore &inner) : m_inner(inner) {}
    RegistryCode createKey(RegistryRoot root, const QString &path, RegistryKey &key) override
    {
        return m_inner.createKey(root, path, key);
    }
    RegistryCode openKey(RegistryRoot root, const QString &path, std::uint32_t access, RegistryKey &key) override
    {
        const RegistryCode code = m_inner.openKey(root, path, access, key);
        if (code == RegSuccess) {
            ++opened;
            lastAccess = access;
        }
        return code;
    }
    RegistryCode setValue(RegistryKey key, const QString &name, std::uint32_t type, QByteArrayView data) override
    {
        return m_inner.setValue(key, name, type, data);
    }
    RegistryQuery queryValue(RegistryKey key, const QString &name, std::span<char> buffer) override
    {
        return m_inner.queryValue(key, name, buffer);
    }
    RegistryCode deleteValue(RegistryKey key, const QString &name) override { return m_inner.deleteValue(key, name); }
    RegistryCode closeKey(RegistryKey key) override
    {
        const RegistryCode code = m_inner.closeKey(key);
        closed += code == RegSuccess;
        return code;
    }
    std::uint32_t expandEnvironmentStrings(QByteArrayView source, std::span<char> output) const override
    {
        return m_inner.expandEnvironmentStrings(source, output);
    }

    int opened = 0, closed = 0;
    std::uint32_t lastAccess = 0;

private:
    RegistryStore &m_inner;
};

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<SqliteRegistryStore>(dir.filePath("registry.sqlite3"));
        ASSERT_TRUE(store->status().ok()) << store->status().error().message.toStdString();
        registry = std::make_unique<CountingRegistry>(*store);
    }
    void put(const QString &path, const QString &name, QByteArray bytes, std::uint32_t type = RegSz)
    {
        RegistryKey key = 0;
        ASSERT_EQ(store->createKey(RegistryRoot::LocalMachine, path, key), RegSuccess);
        ASSERT_EQ(store->setValue(key, name, type, bytes), RegSuccess);
        store->closeKey(key);
    }
    // A text value as the registry keeps it: with its terminating NUL.
    static QByteArray sz(const QString &text) { return text.toUtf8() + QByteArray(1, '\0'); }
    // An executable file in the temporary folder.
    QString makeFile(const QString &relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<SqliteRegistryStore> store;
    std::unique_ptr<CountingRegistry> registry;
};

using GetKeyValueTest = RegistryFixture;

TEST_F(GetKeyValueTest, ReadsTextDropsOneNulAndAlwaysClosesTheKey)
{
    put("Software\\Quenmar", "WithNul", sz("/opt/tools/info"));
    put("Software\\Quenmar", "Bare", "/opt/bare");
    put("Software\\Quenmar", "TwoNuls", QByteArray("ab\0\0", 4));
    put("Software\\Quenmar", "Number", QByteArray("\x01\0\0\0", 4), RegDword);
    put("Software\\Quenmar", "Fits", QByteArray(1023, 'x') + '\0');
    put("Software\\Quenmar", "TooBig", QByteArray(1024, 'x') + '\0');
    put("Software\\Quenmar", QString(), sz(QString::fromUtf8("défaut")));

    struct Case {
        const char *path, *name;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Software\\Quenmar", "WithNul", QString("/opt/tools/info")},
        {"SOFTWARE\\QUENMAR", "withnul", QString("/opt/tools/info")}, // case does not matter
        {"Software\\Quenmar", "Bare", QString("/opt/bare")},
        {"Software\\Quenmar", "TwoNuls", QString::fromUtf8("ab\0", 3)},
        {"Software\\Quenmar", "Fits", QString(1023, 'x')},
        {"Software\\Quenmar", "", QString::fromUtf8("défaut")},
        {"Software\\Quenmar", "TooBig", std::nullopt}, // larger than the 1024-byte buffer
        {"Software\\Quenmar", "Number", std::nullopt},
        {"Software\\Quenmar", "Missing", std::nullopt},
        {"Software\\Nobody", "WithNul", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto value = GetKeyValue(*registry, RegistryRoot::LocalMachine, c.path, c.name);
        EXPECT_EQ(value, c.expected) << c.path << " / " << c.name;
        EXPECT_EQ(registry->opened, registry->closed) << "key left open reading " << c.name;
        if (registry->opened > 0) {
            EXPECT_EQ(registry->lastAccess & KeySetValue, 0u) << "opened for reading only";
        }
    }
    EXPECT_EQ(registry->opened, 9);
}

struct SysInfoCase {
    const char *what;
    bool toolValue;       // the registry names the tool (first lookup)
    bool folderValue;     // the registry names the tool's folder (second lookup)
    bool fileInFolder;    // MSINFO32.EXE exists there
    QStringList onPath;   // system-information programs found on PATH
    QStringList refuse;   // programs that fail to start
    QString expected;     // what gets started, relative to the temporary folder or a PATH name; empty: nothing
};

void PrintTo(const SysInfoCase &c, std::ostream *os) { *os << c.what; }

class StartSysInfoTest : public RegistryFixture, public ::testing::WithParamInterface<SysInfoCase> {};

TEST_P(StartSysInfoTest, StartsTheRightToolOrSaysItIsUnavailable)
{
    const SysInfoCase c = GetParam();
    if (c.toolValue)
        put(kToolKey, "PATH", sz(dir.filePath("registry-tool/sysinfo")));
    if (c.folderValue)
        put(kFolderKey, "MSINFO", sz(dir.filePath("shared")));
    if (c.fileInFolder)
        makeFile("shared/MSINFO32.EXE");
    fakes::FakeProgramLauncher launcher;
    for (const QString &name : c.onPath)
        launcher.onPath.insert(name, "/usr/bin/" + name);
    for (const QString &name : c.refuse)
        launcher.refused.insert(name.startsWith('/') ? name : dir.filePath(name));

    core::setProgramTitle("Tellurate");
    fakes::FakeWebOpener opener;
    frmAbout about(*registry, launcher, opener);
    about.show();
    about.findChild<QPushButton *>("cmdSysInfo")->click();

    auto *box = about.findChild<QMessageBox *>("messageBox");
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(launcher.started.empty()) << c.what;
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(box->text(), kUnavailable);
        EXPECT_EQ(box->windowTitle(), "Tellurate");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    } else {
        ASSERT_EQ(launcher.started.size(), 1u) << c.what;
        const QString expected = c.expected.startsWith('/') ? c.expected : dir.filePath(c.expected);
        EXPECT_EQ(launcher.started[0].program, expected) << c.what;
        EXPECT_TRUE(launcher.started[0].arguments.isEmpty());
        EXPECT_EQ(box, nullptr) << c.what;
    }
    EXPECT_EQ(registry->opened, registry->closed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartSysInfoTest,
    ::testing::Values(
        SysInfoCase{"both values: the named tool wins", true, true, true, {"hardinfo"}, {}, "registry-tool/sysinfo"},
        SysInfoCase{"tool value only", true, false, false, {}, {}, "registry-tool/sysinfo"},
        SysInfoCase{"folder value and its file", false, true, true, {"hardinfo"}, {}, "shared/MSINFO32.EXE"},
        SysInfoCase{"folder value without the file", false, true, false, {"hardinfo"}, {}, ""},
        SysInfoCase{"named tool that will not start", true, false, false, {"hardinfo"}, {"registry-tool/sysinfo"}, ""},
        SysInfoCase{"neither value: a desktop program", false, false, false, {"kinfocenter", "hardinfo"}, {},
                    "/usr/bin/hardinfo"},
        SysInfoCase{"neither value: next program when one fails", false, false, false,
                    {"hardinfo2", "gnome-system-monitor"}, {"/usr/bin/hardinfo2"}, "/usr/bin/gnome-system-monitor"},
        SysInfoCase{"neither value, no program", false, false, false, {}, {}, ""}),
    [](const auto &testInfo) {
        QString name = QString::fromLatin1(testInfo.param.what);
        name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
        return name.toStdString();
    });

class frmAboutTest : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        core::setProgramTitle("Tellurate");
        about = new frmAbout(*registry, launcher, opener);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
    }
    void TearDown() override { delete about.data(); }

    fakes::FakeProgramLauncher launcher;
    fakes::FakeWebOpener opener;
    QPointer<frmAbout> about;
};

TEST_F(frmAboutTest, ShowsTitleVersionAndSite)
{
    EXPECT_EQ(about->windowTitle(), "About Tellurate");
    EXPECT_EQ(about->size(), QSize(375, 227)) << "5625 x 3405 twips";
    EXPECT_EQ(about->findChild<QLabel *>("lblTitle")->text(), "Tellurate");
    EXPECT_EQ(about->findChild<QLabel *>("lblVersion")->text(),
              QString("Version %1.%2.%3").arg(APP_VERSION_MAJOR).arg(APP_VERSION_MINOR).arg(APP_VERSION_PATCH));
    EXPECT_EQ(about->findChild<QPushButton *>("cmdSysInfo")->text(), "&System Info...");
    EXPECT_TRUE(about->findChild<QPushButton *>("cmdOK")->isDefault());
    for (const char *name : {"Label1", "lblDisclaimer"})
        EXPECT_FALSE(about->findChild<QLabel *>(name)->text().isEmpty()) << name;

    auto *site = about->findChild<core::LinkLabel *>("Label2");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->text(), SiteInfo::name);
    QTest::mouseClick(site, Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl(SiteInfo::address));
}

TEST_F(frmAboutTest, OkEnterAndEscapeEachCloseTheBox)
{
    QTest::mouseClick(about->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(about.isNull() || !about->isVisible());
    delete about.data();

    // Keys go where the user's keys go: to the widget that has the focus when the box opens.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        about = new frmAbout(*registry, launcher, opener);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), "cmdOK") << "the box opens on OK";
        QTest::keyClick(focus, key);
        EXPECT_FALSE(about->isVisible()) << key;
        EXPECT_TRUE(opener.opened.empty()) << key << ": the site link must not take Enter";
        delete about.data();
    }
}

TEST_F(frmAboutTest, SiteLinkIsReachedWithTab)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    for (int tabs = 0; tabs < 5 && QApplication::focusWidget()->objectName() != "Label2"; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "Label2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl(SiteInfo::address));
    EXPECT_TRUE(about->isVisible());
}

} // namespace
