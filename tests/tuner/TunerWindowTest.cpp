#include "core/LinkLabel.h"
#include "tests/support/EventLoop.h"
#include "tests/tuner/TunerFixture.h"
#include "tuner/InterfacePage.h"
#include "tuner/PacingFiles.h"
#include "tuner/ParameterPages.h"
#include "tuner/TrafficPanel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <sys/inotify.h>
#include <unistd.h>

using tuner::ParameterPages;
using tuner::RegistryValue;

namespace {

// The name assistive tools read for a control.
QString heard(QWidget *control)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QStringLiteral("(none)");
}

constexpr uid_t kNobody = 65534;

// Runs the current test again in a child process as `user` (uid and gid, no supplementary
// groups; setpriv drops them before the exec), on the offscreen platform, with `extra` added to
// the environment. The child's failures fail the test here, and so does a child that skipped.
// Root may write where a normal user may not: what a user meets is seen only in such a child.
void runAs(uid_t user, const QList<QPair<QString, QString>> &extra = {})
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"GTEST_OUTPUT", "DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(QDir::rootPath());
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                 QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()),
                                                           QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child as uid " << user << " did not end";
    const QByteArray said = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test.")) << "ran and passed as uid " << user << ":\n" << said.toStdString();
}

// What inotify reports in one folder: every name with an event, and those that appeared in it
// (created or moved into it); read once the work is done.
class FolderWatch {
public:
    explicit FolderWatch(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_ok = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                     IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM) >= 0;
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    bool ok() const { return m_ok; }
    // Every name with an event so far, and of those the names that appeared, each once and sorted.
    void read(QStringList &touched, QStringList &appeared)
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const QString name = event->len ? QFile::decodeName(event->name) : QStringLiteral("(the folder)");
                if (!touched.contains(name))
                    touched << name;
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && !appeared.contains(name))
                    appeared << name;
                at += sizeof(inotify_event) + event->len;
            }
        }
        touched.sort();
        appeared.sort();
    }

private:
    int m_fd;
    bool m_ok = false;
};

class TunerWindowTest : public tuner_testing::TunerFixture {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void runSteps(int n)
    {
        for (int i = 0; i < n; ++i)
            window->pacingStep();
    }
};

struct PresetCase {
    int option;
    int mtu;
    const char *window;
    QStringList interfaces = {QStringLiteral("eth0"), QStringLiteral("wlan0")};   // between "first" and "last"
};

class PresetTest : public TunerWindowTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, WritesInOrderAndShowsThePresetOnThePages)
{
    const PresetCase c = GetParam();
    listInterfaces(c.interfaces);
    store(ParameterPages::kMstcpKey, QStringLiteral("DefaultTTL"), RegistryValue::integer32(64));
    open();
    window->show();
    window->optTipoConexion[c.option]->click();
    QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);

    const QString m = ParameterPages::kMstcpKey;
    QStringList writes;
    for (const QString &id : c.interfaces)
        writes << ParameterPages::kInterfaceKey + id + "|MTU|4";
    EXPECT_EQ(recorder.writes, writes + QStringList({m + "|DefaultRcvWindow|1", m + "|DefaultTTL|1"}));
    for (const QString &id : c.interfaces)
        EXPECT_EQ(read(ParameterPages::kInterfaceKey + id, QStringLiteral("MTU")), RegistryValue::integer32(c.mtu));
    EXPECT_EQ(read(m, QStringLiteral("DefaultRcvWindow")), RegistryValue::text(QString::fromLatin1(c.window)));
    EXPECT_EQ(read(m, QStringLiteral("DefaultTTL")), RegistryValue::text(QStringLiteral("128")));
    ParameterPages &pages = window->pages();
    EXPECT_EQ(pages.txtMTU->text(), QString::number(c.mtu));
    EXPECT_EQ(pages.cboRWIN->currentText(), QString::fromLatin1(c.window));
    EXPECT_EQ(pages.ccrpSlider1->value(), 128);
    EXPECT_EQ(pages.Label36->text(), QStringLiteral("128")) << "the number alone until the slider moves";
    EXPECT_FALSE(window->cmdAceptar->isEnabled());
    EXPECT_FALSE(window->cmdCancelar->isEnabled());
    EXPECT_TRUE(window->cmdAcelerar->isEnabled());
    EXPECT_TRUE(window->barProgreso->isVisible());
    EXPECT_TRUE(window->Timer3.isActive());
}

INSTANTIATE_TEST_SUITE_P(Options, PresetTest,
                         ::testing::Values(PresetCase{8, 576, "4288"}, PresetCase{6, 1492, "4288"},
                                           PresetCase{5, 1500, "371260"}, PresetCase{7, 1500, "371260"},
                                           // a file of two items lists no interface: no MTU is written
                                           PresetCase{5, 1500, "371260", {}}));

TEST_F(TunerWindowTest, OneOptionIsSelectedAtATimeModemFirst)
{
    open();
    EXPECT_TRUE(window->optTipoConexion[8]->isChecked());
    window->optTipoConexion[5]->click();
    int selected = 0;
    for (int i = 5; i <= 8; ++i)
        selected += window->optTipoConexion[i]->isChecked();
    EXPECT_EQ(selected, 1);
}

TEST_F(TunerWindowTest, RunTakesTwoHundredStepsAndEndsWithTheMessageOfTheLanguage)
{
    for (bool english : {false, true}) {
        setEnglish(english);
        open();
        window->show();
        EXPECT_EQ(window->Timer3.interval(), 50);
        EXPECT_EQ(window->Timer3.timerType(), Qt::PreciseTimer);
        QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
        window->Timer3.stop(); // the test takes the ticks
        window->Timer3.start(3'600'000);
        runSteps(198);
        EXPECT_TRUE(window->barProgreso->isVisible());
        EXPECT_EQ(window->barProgreso->text(), QStringLiteral("99%"));
        runSteps(1);
        EXPECT_FALSE(window->barProgreso->isVisible()) << "hidden once past 99 %";
        EXPECT_EQ(window->openMessage(), nullptr);
        runSteps(1);

        QMessageBox *box = window->openMessage();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), english ? QStringLiteral("Your Internet connection has been successfully accelerated.")
                                       : QStringLiteral("Su conexión a Internet ha sido acelerada con éxito."));
        EXPECT_EQ(box->windowTitle(), english ? QStringLiteral("Speed up Internet") : QStringLiteral("Acelerar conexión"));
        EXPECT_FALSE(window->Timer3.isActive()) << "no step while the message is open";
        EXPECT_FALSE(window->cmdAceptar->isEnabled());
        box->accept();
        EXPECT_EQ(window->barProgreso->value(), 0);
        EXPECT_TRUE(window->cmdAceptar->isEnabled());
        EXPECT_TRUE(window->cmdCancelar->isEnabled());
        for (const char *copy : {"copia.bak", "timer.bak"})
            EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QString::fromLatin1(copy)))) << copy;
    }
}

TEST_F(TunerWindowTest, AcceleratePressedDuringARunWritesAgainAndStartsTheBarAnew)
{
    open();
    window->show();
    QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
    runSteps(150);
    window->optTipoConexion[6]->click();
    QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
    EXPECT_EQ(window->barProgreso->value(), 0);
    EXPECT_TRUE(window->Timer3.isActive());
    EXPECT_EQ(read(ParameterPages::kMstcpKey, QStringLiteral("DefaultRcvWindow")),
              RegistryValue::text(QStringLiteral("4288")));
    EXPECT_EQ(window->pages().txtMTU->text(), QStringLiteral("1492"));
    runSteps(199);
    EXPECT_EQ(window->openMessage(), nullptr) << "a full 200 steps from the second press";
    runSteps(1);
    ASSERT_NE(window->openMessage(), nullptr);
    window->openMessage()->accept();
}

TEST_F(TunerWindowTest, MissingPacingFileStopsTheRunAndClosesTheWindow)
{
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("timer.tmr")));
    open();
    window->show();
    QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
    runSteps(1);
    QMessageBox *box = window->openMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Error: Falta copia bak de archivo."));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Vuelva a ejecutar este programa de nuevo"));
    EXPECT_FALSE(window->Timer3.isActive());
    box->accept();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TunerWindowTest, CancelAfterARunLeavesThePresetAndWritesNothingMore)
{
    open();
    window->show();
    QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
    runSteps(200);
    window->openMessage()->accept();
    recorder.writes.clear();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(recorder.writes.isEmpty());
    EXPECT_EQ(read(ParameterPages::kMstcpKey, QStringLiteral("DefaultRcvWindow")),
              RegistryValue::text(QStringLiteral("4288")));
}

TEST_F(TunerWindowTest, EscapeDuringARunDoesNothing)
{
    open();
    window->show();
    QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->Timer3.stop();
}

TEST_F(TunerWindowTest, StatisticsLinkShowsAndHidesThePanel)
{
    open();
    window->show();
    EXPECT_FALSE(window->picGraficas->isVisible());
    QTest::mouseClick(window->lnkVerGraficas, Qt::LeftButton);
    EXPECT_TRUE(window->picGraficas->isVisible());
    EXPECT_EQ(window->lnkVerGraficas->text(), QStringLiteral("Hide statistics"));
    EXPECT_EQ(heard(window->lnkVerGraficas), QStringLiteral("Hide statistics")) << "what a screen reader says";
    QTest::mouseClick(window->lnkVerGraficas, Qt::LeftButton);
    EXPECT_FALSE(window->picGraficas->isVisible());
    EXPECT_EQ(window->lnkVerGraficas->text(), QStringLiteral("View statistics"));
    EXPECT_EQ(heard(window->lnkVerGraficas), QStringLiteral("View statistics"));
}

TEST_F(TunerWindowTest, CaptionsFollowTheMarkerFileOrFolderAtStart)
{
    open();
    tuner::TrafficPanel &panel = window->trafficPanel();
    EXPECT_EQ(panel.Label9->text(), QStringLiteral("Recived"));
    EXPECT_EQ(panel.lblUploadSpeedAverage->text(), QStringLiteral("Avergae upload:"));
    EXPECT_EQ(window->pages().Frame2->title(), QStringLiteral("Tamaño de los paquetes (MTU)"));
    EXPECT_EQ(window->interfacePage().Label29->text(), QStringLiteral("Interfaz de conexión"));
    EXPECT_EQ(window->optTipoConexion[6]->text(), QStringLiteral("xDSL, cable or satellite"));

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("english.dll"))) << "a folder counts as the marker";
    open();
    EXPECT_EQ(window->trafficPanel().Label9->text(), QStringLiteral("Received"));
    EXPECT_EQ(window->trafficPanel().lblUploadSpeedAverage->text(), QStringLiteral("Average upload:"));
    EXPECT_EQ(window->pages().Frame2->title(), QStringLiteral("Size of the data packages (MTU)"));
    EXPECT_EQ(window->pages().Check2->text(), QStringLiteral("Adjust waiting times for the TCP/IP reception."));
    EXPECT_EQ(window->interfacePage().Label29->text(), QStringLiteral("Connection interface"));
    EXPECT_EQ(window->interfacePage().lvInterfaceInfo->topLevelItem(0)->text(0), QStringLiteral("Name of the interface"));
}

TEST_F(TunerWindowTest, MarkerAddedWhileRunningSwitchesRunTimeTextsButNotThePages)
{
    open();
    window->trafficPanel().trafficStep();
    EXPECT_TRUE(window->trafficPanel().lblDownloadSpeedTop->text().startsWith(QStringLiteral("Máxima descarga ")));
    setEnglish(true);
    window->trafficPanel().trafficStep();
    EXPECT_TRUE(window->trafficPanel().lblDownloadSpeedTop->text().startsWith(QStringLiteral("Max. download ")));
    EXPECT_TRUE(window->trafficPanel().lblUploadSpeedAverage->text().startsWith(QStringLiteral("Average upload ")));
    EXPECT_EQ(window->pages().Frame2->title(), QStringLiteral("Tamaño de los paquetes (MTU)"));
    EXPECT_EQ(window->trafficPanel().Label9->text(), QStringLiteral("Recived"));
    setEnglish(false);
    window->trafficPanel().trafficStep();
    EXPECT_TRUE(window->trafficPanel().lblUploadSpeedAverage->text().startsWith(QStringLiteral("Media subida ")));
}

TEST_F(TunerWindowTest, TrafficStepShowsTotalsAndPerSecondSpeedsFromFreshReads)
{
    table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 1536, 0)});
    open();
    tuner::TrafficPanel &panel = window->trafficPanel();
    panel.trafficStep();
    EXPECT_EQ(panel.lblRecv->text(), QStringLiteral("2 Kb"));
    EXPECT_EQ(panel.lblDownloadSpeedTop->text(), QStringLiteral("Máxima descarga 0.00 Kb/s")) << "baseline only";
    EXPECT_EQ(panel.lblDSpeed->text(), QStringLiteral("0.00 Kbs "));

    // Every step reads afresh: 1 KiB more in half a second is 2 KiB/s, and the next one again.
    for (int step = 1; step <= 2; ++step) {
        table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 1536 + 1024 * step, 512 * step)});
        clock.advanceMs(500);
        panel.trafficStep();
        EXPECT_EQ(panel.lblDSpeed->text(), QStringLiteral("2.00 Kbs ")) << step;
        EXPECT_EQ(panel.lblUSpeed->text(), QStringLiteral("1.00 Kbs ")) << step;
    }
    EXPECT_EQ(panel.lblDownloadSpeedTop->text(), QStringLiteral("Máxima descarga 2.00 Kb/s"));
    EXPECT_EQ(panel.lblDownloadSpeedAverage->text(), QStringLiteral("Media descarga 1.50 Kb/s"));
    EXPECT_EQ(panel.lblUploadSpeedAverage->text(), QStringLiteral("Media subida 0.75 Kb/s"));

    table.fail();
    clock.advanceMs(500);
    panel.trafficStep();
    EXPECT_EQ(panel.lblRecv->text(), QStringLiteral("4 Kb")) << "a failed read keeps the totals";
    table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 900'000'000, 0)});
    clock.advanceMs(500);
    panel.trafficStep();
    EXPECT_EQ(panel.lblDownloadSpeedTop->text(), QStringLiteral("Máxima descarga 2.00 Kb/s")) << "no spike after it";
}

TEST_F(TunerWindowTest, GraphFollowsTheAverageOnTheAdaptiveScale)
{
    table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 0, 0)});
    open();
    tuner::TrafficPanel &panel = window->trafficPanel();
    panel.trafficStep();
    ASSERT_EQ(panel.graphSeries().series().size(), 100) << "trimmed to the newest 100";
    EXPECT_EQ(panel.graphSeries().series().back(), 5);
    table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 100 * 1024, 0)}); // 100 KiB in a second
    clock.advanceMs(1000);
    panel.trafficStep();
    EXPECT_EQ(panel.graphSeries().fullScaleKBps(), 100);
    EXPECT_EQ(panel.graphSeries().series().back(), 55) << "average 50 KB/s on a 100 KB/s scale, plus 5";
}

TEST_F(TunerWindowTest, TopSpeedResetClearsTopsUntilAQuietPeriodThenStops)
{
    table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 0, 0)});
    open();
    tuner::TrafficPanel &panel = window->trafficPanel();
    panel.tmrGraficas.start();
    panel.trafficStep();
    table.setRows({fakes::makeRow(1, QStringLiteral("eth0"), 4096, 0)});
    clock.advanceMs(1000);
    panel.trafficStep();
    panel.topSpeedReset();
    EXPECT_TRUE(panel.tmrGraficas.isActive());
    clock.advanceMs(1000);
    panel.trafficStep();
    EXPECT_EQ(panel.lblDownloadSpeedTop->text(), QStringLiteral("Máxima descarga 0.00 Kb/s"));
    panel.topSpeedReset();
    EXPECT_FALSE(panel.tmrGraficas.isActive());
}

class InterfacePageTest : public TunerWindowTest {
protected:
    QString cell(int row) { return window->interfacePage().lvInterfaceInfo->topLevelItem(row - 1)->text(1); }
};

TEST_F(InterfacePageTest, ListsTheInterfacesAndFillsOnlyChangedCells)
{
    platform::InterfaceRow eth = fakes::makeRow(3, QStringLiteral("eth0"), 10, 20);
    eth.speedBitsPerSecond = 1'000'000'000;
    eth.physicalAddress = QByteArray("\x00\x0c\x29\x1a\x05\xff", 6);
    eth.inUnicastPackets = 7;
    eth.operStatus = 1;
    platform::InterfaceRow odd = fakes::makeRow(4, QStringLiteral("tun0"));
    odd.type = 71;
    table.setRows({eth, odd});
    open();
    tuner::InterfacePage &page = window->interfacePage();
    ASSERT_EQ(page.Combo1->count(), 2);
    EXPECT_EQ(page.Combo1->currentIndex(), 0);
    EXPECT_EQ(page.lvInterfaceInfo->headerItem()->text(0), QStringLiteral("Parámetro"));
    EXPECT_EQ(page.lvInterfaceInfo->headerItem()->text(1), QStringLiteral("Valor"));
    EXPECT_EQ(page.lvInterfaceInfo->topLevelItem(13)->text(0), QStringLiteral("Paquetes enivados Unicast"));

    page.prcInfoInterfaz(1);
    const QStringList expected{"eth0", "3", "Ethernet", "MTU 1500", "1,000,000,000", "00-0C-29-1A-05-FF",
                               "Funcionando", "Indefinido", "7", ""};
    for (int row = 1; row <= expected.size(); ++row)
        EXPECT_EQ(cell(row), expected[row - 1]) << "row " << row;
    EXPECT_EQ(cell(18), QString()) << "a counter of 0 equals the blank record's";

    // Unchanged values leave their cells alone; changed ones are written.
    page.lvInterfaceInfo->topLevelItem(0)->setText(1, QStringLiteral("kept"));
    eth.inUnicastPackets = 8;
    table.setRows({eth, odd});
    page.prcInfoInterfaz(1);
    EXPECT_EQ(cell(1), QStringLiteral("kept"));
    EXPECT_EQ(cell(9), QStringLiteral("8"));

    page.prcInfoInterfaz(2);
    EXPECT_EQ(cell(1), QStringLiteral("tun0"));
    EXPECT_EQ(cell(3), QStringLiteral("Ethernet")) << "type 71 has no name: the cell keeps its text";
    EXPECT_EQ(cell(8), QStringLiteral("Operativo"));
    page.prcInfoInterfaz(3);
    EXPECT_EQ(cell(1), QStringLiteral("tun0")) << "beyond the list: nothing happens";
}

TEST_F(InterfacePageTest, TypeAndStatusTextsFollowTheMarker)
{
    platform::InterfaceRow other = fakes::makeRow(1, QStringLiteral("x0"), 0, 0, platform::IfTypeOther);
    other.adminStatus = 3;
    other.operStatus = 1;
    table.setRows({other});
    setEnglish(true);
    open();
    window->interfacePage().prcInfoInterfaz(1);
    EXPECT_EQ(cell(3), QStringLiteral("Other"));
    EXPECT_EQ(cell(7), QStringLiteral("Testing..."));
    EXPECT_EQ(cell(8), QStringLiteral("N/I"));
    EXPECT_EQ(window->interfacePage().lvInterfaceInfo->topLevelItem(17)->text(0), QStringLiteral("Output queue length"));
}

TEST_F(InterfacePageTest, TimerRefreshesTheChosenInterface)
{
    table.setRows({fakes::makeRow(1, QStringLiteral("lo")), fakes::makeRow(2, QStringLiteral("eth0"))});
    open();
    window->interfacePage().Combo1->setCurrentIndex(1);
    window->interfacePage().Timer1.setInterval(0);
    window->interfacePage().Timer1.start();
    QTest::qWait(20);
    window->interfacePage().Timer1.stop();
    EXPECT_EQ(cell(1), QStringLiteral("eth0"));
}

// The tuner run from a program folder that is not the user's to fill: by a normal user from an
// installed folder (read-only to the user) or one the user may write to through its group, and
// by root from an installed folder. Every transient file goes to the user's cache, and the
// program folder gains nothing.
struct ForeignFolderCase {
    const char *name;
    gid_t group;                     // the folder's group; its owner is root
    QFile::Permissions permissions;
    uid_t user;                      // who runs the tuner
};

constexpr auto kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                           | QFile::ReadOther | QFile::ExeOther;

void PrintTo(const ForeignFolderCase &c, std::ostream *out) { *out << c.name; }

const ForeignFolderCase kForeignFolders[] = {
    {"Installed", 0, kReadable, kNobody},
    {"WritableThroughTheUsersGroup", kNobody, kReadable | QFile::WriteGroup, kNobody},
    {"InstalledRunByRoot", 0, kReadable, 0},
};

class TunerOverAForeignFolder : public TunerWindowTest, public ::testing::WithParamInterface<ForeignFolderCase> {
protected:
    static constexpr const char *kProgramVariable = "TUNER_TEST_PROGRAM_FOLDER";

    // In the child: the window over the given program folder, the cache where the program puts
    // it, through its start-up (the interface lister) and a whole Accelerate run (the copies).
    void runTheWindow(const QString &programFolder)
    {
        const QString userCache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/qelvor");
        window = std::make_unique<tuner::a>(
            TunerServices{recorder, table, clock, programFolder, userCache, helper, procSys, configFolder});
        stopTimers();
        EXPECT_TRUE(window->interfaceIds().ids().contains(QStringLiteral("lo"))) << "the lister's file was read";
        window->show();
        window->Timer3.setInterval(0);
        QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return window->openMessage() != nullptr; }, 30000));
        EXPECT_EQ(window->openMessage()->text(), QStringLiteral("Su conexión a Internet ha sido acelerada con éxito."))
            << "every step made its copy";
        EXPECT_EQ(window->barProgreso->value(), tuner::a::kSteps);
    }
};

TEST_P(TunerOverAForeignFolder, PutsEveryTransientFileInTheUsersCache)
{
    if (const QString given = qEnvironmentVariable(kProgramVariable); !given.isEmpty()) {
        runTheWindow(given);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to lay out a program folder of another user";
    const ForeignFolderCase c = GetParam();

    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_TRUE(QFile::setPermissions(base.path(), kReadable));
    const QString program = base.filePath(QStringLiteral("program"));
    const QString home = base.filePath(QStringLiteral("home"));
    const QString userCache = home + QStringLiteral("/cache/qelvor"); // made before, so it can be watched
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(userCache));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BIN_DIR "/interfaz"), program + QStringLiteral("/interfaz")));
    QFile timer(program + QStringLiteral("/timer.tmr"));
    ASSERT_TRUE(timer.open(QIODevice::WriteOnly) && timer.write("pacing") == 6);
    timer.close();
    ASSERT_TRUE(QFile::setPermissions(timer.fileName(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(::chown(QFile::encodeName(program).constData(), 0, c.group), 0);
    ASSERT_TRUE(QFile::setPermissions(program, c.permissions));
    for (const QString &mine : {home, home + QStringLiteral("/cache"), userCache})
        ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), c.user, c.user), 0);
    const QStringList shipped = QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    FolderWatch programWatch(program), cacheWatch(userCache);
    ASSERT_TRUE(programWatch.ok() && cacheWatch.ok());
    runAs(c.user, {{QLatin1String(kProgramVariable), program},
                 {QStringLiteral("HOME"), home},
                 {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache")},
                 {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config")}});

    QStringList touched, appeared;
    programWatch.read(touched, appeared);
    EXPECT_EQ(touched, QStringList()) << "nothing in the program folder was created or changed";
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), shipped);

    touched.clear();
    appeared.clear();
    cacheWatch.read(touched, appeared);
    // The lister writes its file aside and renames it into place.
    appeared.removeIf([](const QString &name) { return name.startsWith(QLatin1String("interfaz.txt.tmp.")); });
    EXPECT_EQ(appeared, QStringList({QStringLiteral("copia.bak"), QStringLiteral("interfaz.txt"),
                                     QStringLiteral("timer.bak")}));
    EXPECT_EQ(QDir(userCache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("interfaz.txt")})
        << "the copies are deleted again; the lister's file stays for the next start";
    EXPECT_EQ(QFileInfo(userCache + QStringLiteral("/interfaz.txt")).ownerId(), c.user);
}

INSTANTIATE_TEST_SUITE_P(Folders, TunerOverAForeignFolder, ::testing::ValuesIn(kForeignFolders),
                         [](const ::testing::TestParamInfo<ForeignFolderCase> &row) { return std::string(row.param.name); });

} // namespace

namespace {

class PacingFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile timer(QDir(program.path()).filePath(QStringLiteral("timer.tmr")));
        ASSERT_TRUE(timer.open(QIODevice::WriteOnly));
        timer.write("pacing");
    }
    QString cacheFolder() const { return cache.filePath(QStringLiteral("qelvor")); }

    QTemporaryDir program;
    QTemporaryDir cache;
};

TEST_F(PacingFilesTest, CopiesGoBesideTheProgramOrToTheCacheWhenItsFolderIsReadOnly)
{
    for (bool writable : {true, false}) {
        const tuner::PacingFiles files(program.path(), cacheFolder(), [writable](const QString &) { return writable; });
        EXPECT_EQ(QFileInfo(files.backupPath()).absolutePath(), writable ? program.path() : cacheFolder());
        EXPECT_EQ(QFileInfo(files.timerBakPath()).absolutePath(), writable ? program.path() : cacheFolder());
        EXPECT_TRUE(files.copyBackup()) << writable;
        EXPECT_FALSE(QFile::exists(files.backupPath())) << "the copy is deleted again";
    }
}

TEST_F(PacingFilesTest, ALeftoverCopyIsReplacedAndAMissingSourceFails)
{
    const tuner::PacingFiles files(program.path(), cacheFolder());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(files.backupPath()).absolutePath()));
    QFile leftover(files.backupPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_TRUE(files.copyBackup());
    ASSERT_TRUE(QFile::remove(files.source()));
    EXPECT_FALSE(files.copyBackup());
}

TEST_F(PacingFilesTest, AProgramFolderOfAnotherUserSendsTheTransientFilesToTheCacheEvenWhenWritable)
{
    // Root (the tuner run with sudo) may write into an installed folder, but files it leaves
    // there keep the package from removing it. A normal user meets the same in a shared folder
    // that anyone may write to.
    QString folder = QStringLiteral("/tmp");
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(program.path()).constData(), 65534, 65534), 0);
        folder = program.path();
    }
    ASSERT_TRUE(QFileInfo(folder).isWritable());
    const tuner::PacingFiles files(folder, cacheFolder());
    EXPECT_EQ(files.transientFolder(), cacheFolder());
    EXPECT_EQ(QFileInfo(files.backupPath()).absolutePath(), cacheFolder());
    if (geteuid() == 0) {
        EXPECT_TRUE(files.copyBackup());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("timer.tmr")});
    }
}

TEST_F(PacingFilesTest, AReadOnlyProgramFolderSendsTheCopiesToTheCache)
{
    if (geteuid() == 0) {
        runAs(kNobody); // root writes into read-only folders
        return;
    }
    ASSERT_TRUE(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner));
    const tuner::PacingFiles files(program.path(), cacheFolder());
    EXPECT_TRUE(files.copyBackup());
    EXPECT_EQ(QFileInfo(files.backupPath()).absolutePath(), cacheFolder());
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
