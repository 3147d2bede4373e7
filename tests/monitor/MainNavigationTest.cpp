#include "core/LinkLabel.h"
#include "core/SiteInfo.h"
#include "monitor/MainNavigation.h"
#include "monitor/frmBandwidth1.h"
#include "monitor/info/FrmNetstat.h"
#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/monitor/MonitorFakes.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Where the build puts the programs, this test among them: the monitor's "own folder" here.
QString builtProgramsFolder() { return QFileInfo(QStringLiteral(BIN_DIR)).canonicalFilePath(); }

class MainNavigationTest : public ::testing::Test, protected fakes::MonitorFakes {
protected:
    MainNavigationTest()
    {
        table.setRows({fakes::makeRow(1, "lo", 0, 0, platform::IfTypeLoopback)});
        window = std::make_unique<frmBandwidth1>(table, settings, clock);
        window->tmrUpdate.stop();
        window->Timer1.stop();
        nav = new MainNavigation(*window, services(registry));
        window->show();
    }
    ~MainNavigationTest() override
    {
        // Deleting one window may delete others of the list (its own child windows).
        QList<QPointer<QWidget>> others;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get())
                others << w;
        for (const QPointer<QWidget> &w : others)
            delete w.data();
    }
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    QTemporaryDir dir;
    platform::SqliteRegistryStore registry{dir.filePath("registry.sqlite3")};
    std::unique_ptr<frmBandwidth1> window;
    MainNavigation *nav = nullptr;
};

TEST_F(MainNavigationTest, LinksCarryTheirTextsInTheirBars)
{
    const std::pair<const char *, QString> links[] = {
        {"Label12", "Graph Bandwidth"}, {"Label13", "Show Stat Information"}, {"Label6", "Graph Bandwidth"},
        {"Label11", "TCP /IP Configuration"}, {"Label7", "TCP /IP Configuration"},
        {"lblProtocolStats", "Protocol Statistics"}, {"lblst", "Show Stat Information"}, {"Label15", "Swiftane"},  {"Label16", "Internet Utilities"},
        {"Label14", "About"},           {"Label17", "Visit Website"}, {"Label9", SiteInfo::name}};
    for (const auto &[name, text] : links) {
        auto *link = window->findChild<core::LinkLabel *>(name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->text(), text) << name;
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << name;
    }
    EXPECT_NE(window->findChild<core::LinkLabel *>("Image6"), nullptr);
    EXPECT_NE(window->findChild<core::LinkLabel *>("Image12"), nullptr);
}

TEST_F(MainNavigationTest, EachWindowOpensOnceAndComesBackToTheFront)
{
    click(nav->Label12);
    FrmBandwidth *chart = nav->chartWindow();
    ASSERT_NE(chart, nullptr);
    click(nav->Label6);
    click(nav->Label12);
    EXPECT_EQ(nav->chartWindow(), chart);
    EXPECT_EQ(testing_support::visibleWindows<FrmBandwidth>(), 1);

    click(nav->Label16);
    click(nav->Image12);
    EXPECT_EQ(testing_support::visibleWindows<tools::frmMain1>(), 1);

    click(nav->Label14);
    click(nav->Label14);
    EXPECT_EQ(testing_support::visibleWindows<frmAbout>(), 1);

    // Closed and opened again: a fresh window.
    chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nav->chartWindow(), nullptr);
    click(nav->Label6);
    EXPECT_EQ(testing_support::visibleWindows<FrmBandwidth>(), 1);
}

TEST_F(MainNavigationTest, BothConfigurationLinksOpenOneConfigurationWindowAndStatisticsSitsBesideThem)
{
    configuration.fixed.hostName = QStringLiteral("workstation");
    click(nav->Label11);
    info::FrmMain *config = nav->configurationWindow();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->Text10->text(), QStringLiteral("workstation")) << "reads the monitor's service";
    click(nav->Label7);
    EXPECT_EQ(nav->configurationWindow(), config);
    EXPECT_EQ(testing_support::visibleWindows<info::FrmMain>(), 1);

    QBoxLayout *top = window->topBar();
    EXPECT_EQ(top->indexOf(nav->lblProtocolStats), top->indexOf(nav->Label11) + 1);
    click(nav->lblProtocolStats);
    click(nav->lblProtocolStats);
    EXPECT_EQ(testing_support::visibleWindows<info::FrmStats>(), 1);
    EXPECT_GT(protocols.reads, 0);
}

TEST_F(MainNavigationTest, ToolWindowsStayOneEachWhenTheLauncherIsClosedAndOpenedAgain)
{
    click(nav->Label16);
    ASSERT_NE(nav->toolsWindow(), nullptr);
    click(nav->toolsWindow()->Command2);
    tools::FrmPing *ping = nav->toolsWindow()->pingWindow();
    ASSERT_NE(ping, nullptr);
    click(nav->toolsWindow()->Command6);
    auto *netstat = qobject_cast<info::FrmNetstat *>(nav->toolsWindow()->netstatWindow());
    ASSERT_NE(netstat, nullptr);

    nav->toolsWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(nav->toolsWindow(), nullptr);
    ASSERT_TRUE(ping->isVisible()) << "the tool outlives its launcher";

    click(nav->Image12);
    click(nav->toolsWindow()->Command2);
    EXPECT_EQ(nav->toolsWindow()->pingWindow(), ping);
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmPing>(), 1);
    click(nav->toolsWindow()->Command6);
    EXPECT_EQ(nav->toolsWindow()->netstatWindow(), netstat);
    EXPECT_EQ(testing_support::visibleWindows<info::FrmNetstat>(), 1);
}

TEST_F(MainNavigationTest, CompanionsStartFromTheMonitorsOwnFolderOnEveryClick)
{
    QDir::setCurrent(QDir::tempPath()); // the working folder must not matter
    click(nav->Label15);
    click(nav->Image6);
    click(nav->Label13);
    click(nav->lblst);
    const QDir folder(builtProgramsFolder());
    ASSERT_EQ(launcher.started.size(), 4u);
    EXPECT_EQ(launcher.started[0].program, folder.filePath("qelvor"));
    EXPECT_EQ(launcher.started[1].program, folder.filePath("qelvor"));
    EXPECT_EQ(launcher.started[2].program, folder.filePath("Statorra"));
    EXPECT_EQ(launcher.started[3].program, folder.filePath("Statorra"));
    EXPECT_TRUE(launcher.started[0].arguments.isEmpty());
}

TEST_F(MainNavigationTest, ACompanionThatCannotStartIsReportedAndTheMonitorGoesOn)
{
    const QString statistics = QDir(builtProgramsFolder()).filePath("Statorra");
    launcher.refused.insert(statistics);
    click(nav->Label13);
    auto *box = window->findChild<QMessageBox *>("messageBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(statistics));
    EXPECT_TRUE(box->text().contains("refused"));
    box->close();
    EXPECT_TRUE(window->isVisible());
    window->pollTick(); // still working
}

TEST_F(MainNavigationTest, SiteLinksOpenTheSiteEveryTime)
{
    click(nav->Label17);
    click(nav->Label9);
    click(nav->Label9);
    ASSERT_EQ(web.opened.size(), 3u);
    for (const QUrl &url : web.opened)
        EXPECT_EQ(url, QUrl(SiteInfo::address));
}

} // namespace
