#include "monitor/tools/frmMain1.h"

#include "monitor/tools/FrmPing.h"
#include "monitor/tools/FrmResolve.h"
#include "monitor/tools/FrmTrace.h"
#include "core/LinkLabel.h"
#include "core/SiteInfo.h"
#include "tests/fakes/FakeEchoService.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeSocketService.h"
#include "tests/fakes/FakeWebOpener.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

class frmMain1Test : public ::testing::Test {
protected:
    frmMain1Test() : launcher(tools::ToolServices{echo, names, sockets, web, windows}) { launcher.show(); }
    ~frmMain1Test() override
    {
        delete launcher.pingWindow();
        delete launcher.traceWindow();
        delete launcher.resolveWindow();
        delete launcher.scannerWindow();
        delete launcher.listenerWindow();
        delete launcher.whoisWindow();
    }

    fakes::FakeEchoService echo;
    fakes::FakeNameService names;
    fakes::FakeSocketService sockets;
    fakes::FakeWebOpener web;
    tools::ToolWindows windows;
    tools::frmMain1 launcher;
};

TEST_F(frmMain1Test, ShowsItsTextsAndSevenButtons)
{
    EXPECT_EQ(launcher.windowTitle(), "Basic Internet Tools");
    EXPECT_EQ(launcher.size(), QSize(531, 238)); // 7965 x 3570 twips
    const std::pair<const char *, const char *> buttons[] = {
        {"Command1", "Internet Domain Name Lookup"}, {"Command2", "Ping IP Address"},
        {"Command3", "Port Listener"},               {"Command4", "Trace Route"},
        {"Command5", "Port Scanner"},                {"Command6", "Load NetStat "},
        {"Command7", "Resolve IP or Hostname"}};
    for (const auto &[name, text] : buttons) {
        auto *b = launcher.findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), text);
        EXPECT_EQ(b->accessibleDescription(), name);
    }
    QStringList texts;
    for (QLabel *l : launcher.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Basic Internet Tools"));
    EXPECT_TRUE(texts.contains("Welcome to Corvane Internet Tools"));
}

TEST_F(frmMain1Test, AButtonWithoutItsToolIsDisabledAndSaysSo)
{
    // This launcher is given no maker of the connection table window: only its button is off.
    const std::pair<QPushButton *, bool> buttons[] = {
        {launcher.Command1, true},  // domain name lookup
        {launcher.Command2, true},  // ping
        {launcher.Command3, true},  // port listener
        {launcher.Command4, true},  // trace route
        {launcher.Command5, true},  // port scanner
        {launcher.Command6, false}, // connection table
        {launcher.Command7, true},  // resolver
    };
    for (const auto &[button, available] : buttons) {
        const std::string name = button->objectName().toStdString();
        EXPECT_EQ(button->isEnabled(), available) << name;
        EXPECT_EQ(button->toolTip().contains("not available yet"), !available) << name;
    }
}

TEST_F(frmMain1Test, ToolWindowsOpenOnceEachAtTheTopLeft)
{
    QTest::mouseClick(launcher.Command2, Qt::LeftButton);
    QTest::mouseClick(launcher.Command2, Qt::LeftButton);
    ASSERT_NE(launcher.pingWindow(), nullptr);
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmPing>(), 1);
    EXPECT_EQ(launcher.pingWindow()->pos(), launcher.screen()->availableGeometry().topLeft());

    QTest::mouseClick(launcher.Command4, Qt::LeftButton);
    QTest::mouseClick(launcher.Command4, Qt::LeftButton);
    ASSERT_NE(launcher.traceWindow(), nullptr);
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmTrace>(), 1);

    // Listener, resolver and domain lookup.
    const std::pair<QPushButton *, std::function<QWidget *()>> others[] = {
        {launcher.Command3, [this] { return launcher.listenerWindow(); }},
        {launcher.Command7, [this] { return launcher.resolveWindow(); }},
        {launcher.Command1, [this] { return launcher.whoisWindow(); }}};
    for (const auto &[button, window] : others) {
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *first = window();
        ASSERT_NE(first, nullptr) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(window(), first) << button->text().toStdString();
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->pos(), launcher.screen()->availableGeometry().topLeft());
    }
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmPortListen>(), 1);
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmResolve>(), 1);
    EXPECT_EQ(testing_support::visibleWindows<tools::frminternetdomain>(), 1);

    // A closed window is gone; the button makes a fresh one with the initial texts.
    launcher.pingWindow()->Host->setText("elsewhere");
    launcher.pingWindow()->close();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(launcher.pingWindow(), nullptr);
    QTest::mouseClick(launcher.Command2, Qt::LeftButton);
    ASSERT_NE(launcher.pingWindow(), nullptr);
    EXPECT_EQ(launcher.pingWindow()->Host->text(), "127.0.0.1");
}

TEST_F(frmMain1Test, PortScannerOpensOnceAndTakesTheTraceWindowsHop)
{
    QTest::mouseClick(launcher.Command5, Qt::LeftButton);
    QTest::mouseClick(launcher.Command5, Qt::LeftButton);
    ASSERT_NE(launcher.scannerWindow(), nullptr);
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmPortScanner>(), 1);
    EXPECT_EQ(launcher.scannerWindow()->pos(), launcher.screen()->availableGeometry().topLeft());

    // The trace window's hand-over reaches the same scanner.
    names.addHost("127.0.0.1", {0x7F000001});
    echo.respond = [](const platform::EchoRequest &r) { return fakes::echoReply(r.address, 0); };
    QTest::mouseClick(launcher.Command4, Qt::LeftButton);
    tools::FrmTrace *trace = launcher.traceWindow();
    trace->Check1->setChecked(false);
    trace->Host->setText("127.0.0.1");
    QTest::mouseClick(trace->TraceRT2, Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !trace->layer().running() && trace->rows().size() == 1; }));
    launcher.scannerWindow()->txtIP->setText("elsewhere");
    const QPoint cell = trace->ListView1->visualItemRect(trace->ListView1->topLevelItem(0)).center();
    QTest::mouseClick(trace->ListView1->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(trace->ListView1->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(testing_support::visibleWindows<tools::FrmPortScanner>(), 1);
    EXPECT_EQ(launcher.scannerWindow()->txtIP->text(), "127.0.0.1");
}

TEST_F(frmMain1Test, SiteLinkOpensTheSiteEveryClick)
{
    QTest::mouseClick(launcher.Label1, Qt::LeftButton);
    QTest::mouseClick(launcher.Label1, Qt::LeftButton);
    ASSERT_EQ(web.opened.size(), 2u);
    EXPECT_EQ(web.opened[0], QUrl(SiteInfo::address));
    EXPECT_EQ(launcher.Label1->text(), SiteInfo::name);
}

} // namespace
