#include "core/LinkLabel.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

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
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the folder choice itself is covered above";
    ASSERT_TRUE(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner));
    const tuner::PacingFiles files(program.path(), cacheFolder());
    EXPECT_TRUE(files.copyBackup());
    EXPECT_EQ(QFileInfo(files.backupPath()).absolutePath(), cacheFolder());
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
