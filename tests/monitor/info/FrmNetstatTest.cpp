#include "monitor/info/FrmNetstat.h"

#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeTcpTable.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::TcpRow;
using testing_support::ip;
using testing_support::waitUntil;

class FrmNetstatTest : public ::testing::Test {
protected:
    FrmNetstatTest()
    {
        window = std::make_unique<info::FrmNetstat>(tcp, names, &saveSlot);
        window->show();
    }
    ~FrmNetstatTest() override
    {
        window.reset();
        delete saveSlot;
    }

    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    bool loadEnds() { return waitUntil([this] { return !window->loading(); }); }
    QMessageBox *messageBox() const { return window->findChild<QMessageBox *>("messageBox"); }
    QStringList saveLines() const { return saveSlot ? saveSlot->lines() : QStringList{"<no save window>"}; }

    fakes::FakeTcpTable tcp;
    fakes::FakeNameService names;
    QPointer<info::FrmNetstatSave> saveSlot;
    std::unique_ptr<info::FrmNetstat> window;
};

const std::uint32_t kLocal = ip("192.168.1.10");
const std::uint32_t kServer = ip("203.0.113.7");

TEST_F(FrmNetstatTest, OpensEmptyAtTheTopLeftAndCountsItsRows)
{
    EXPECT_EQ(window->windowTitle(), "Netstat");
    EXPECT_EQ(window->pos(), window->screen()->availableGeometry().topLeft());
    const std::pair<QWidget *, const char *> controls[] = {{window->ListView1, "ListView1"}, {window->Command1, "Command1"},
                                                           {window->Command2, "Command2"},   {window->Label1, "Label1"},
                                                           {window->Label2, "Label2"}};
    for (const auto &[control, name] : controls) {
        EXPECT_EQ(control->objectName(), name);
        EXPECT_EQ(control->accessibleDescription(), name);
    }
    EXPECT_EQ(window->Command1->text(), "Update List");
    EXPECT_EQ(window->Command2->text(), "Save List");
    QStringList headers;
    for (int c = 0; c < window->model().columnCount(); ++c)
        headers << window->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"Local IP", "Local Computer", "Local Port", "Remote IP", "Remote Computer",
                                    "Remote Port", "Status"}));
    EXPECT_TRUE(window->Label2->text().isEmpty());
    EXPECT_EQ(window->Timer1.interval(), 100);
    ASSERT_TRUE(window->Timer1.isActive());
    EXPECT_TRUE(waitUntil([this] { return window->Label1->text() == "Total In List: 0"; }, 1000));
    EXPECT_EQ(tcp.reads, 0) << "the table is read only when asked for";

    tcp.setRows({{platform::TcpListen, 0, 22, 0, 0}, {platform::TcpListen, 0, 80, 0, 0}});
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    EXPECT_TRUE(waitUntil([this] { return window->Label1->text() == "Total In List: 2"; }, 1000));
}

TEST_F(FrmNetstatTest, RowsShowAtOnceAndNamesFillInAsTheyArrive)
{
    tcp.setRows({{platform::TcpEstablished, kLocal, 51000, kServer, 443},
                 {platform::TcpListen, kLocal, 80, 0, 0},
                 {13, kLocal, 65535, kServer, 1}}); // a state without a name
    names.addReverse(kLocal, "desk.lan");
    names.addReverse(kServer, "www.example.test");
    names.hold(kServer);

    click(window->Command1);
    EXPECT_EQ(window->Label2->text(), "Please Wait Loading List...");
    EXPECT_FALSE(window->Command1->isEnabled());
    EXPECT_FALSE(window->Command2->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);

    ASSERT_TRUE(waitUntil([this] { return window->model().rowCount() == 3; }));
    ASSERT_TRUE(waitUntil([this] { return window->model().row(0).localComputer == "desk.lan"; }));
    const info::NetstatRow first = window->model().row(0);
    EXPECT_EQ(first.localIp, "192.168.1.10");
    EXPECT_EQ(first.localPort, "51000");
    EXPECT_EQ(first.remoteIp, "203.0.113.7");
    EXPECT_EQ(first.remoteComputer, "") << "still on its way";
    EXPECT_EQ(first.remotePort, "443");
    EXPECT_EQ(first.status, "ESTAB");
    EXPECT_EQ(window->model().row(1).remoteIp, "0.0.0.0");
    EXPECT_EQ(window->model().row(1).status, "LISTEN");
    EXPECT_EQ(window->model().row(2).localPort, "65535");
    EXPECT_EQ(window->model().row(2).status, "");
    EXPECT_TRUE(window->loading()) << "a name is still outstanding";
    EXPECT_FALSE(window->Command2->isEnabled());

    names.release(kServer);
    ASSERT_TRUE(loadEnds());
    EXPECT_EQ(window->model().row(0).remoteComputer, "www.example.test");
    EXPECT_EQ(window->model().row(2).remoteComputer, "www.example.test");
    EXPECT_TRUE(window->Label2->text().startsWith("Netstat status as of: ")) << window->Label2->text().toStdString();
    EXPECT_GT(window->Label2->text().size(), QString("Netstat status as of: ").size());
    EXPECT_TRUE(window->Command1->isEnabled());
    EXPECT_TRUE(window->Command2->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

    // One lookup per distinct address: 192.168.1.10, 203.0.113.7 and 0.0.0.0.
    QList<platform::IpAddress> asked = names.addressQueries;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (QList<platform::IpAddress>{0, kLocal, kServer}));
}

TEST_F(FrmNetstatTest, ALookupThatNeverAnswersLeavesItsCellEmptyAtTheDeadline)
{
    window->setNameDeadline(std::chrono::milliseconds(50));
    tcp.setRows({{platform::TcpEstablished, kLocal, 51000, kServer, 443}});
    names.addReverse(kLocal, "desk.lan");
    names.addReverse(kServer, "www.example.test");
    names.hold(kServer);

    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    EXPECT_EQ(window->model().row(0).localComputer, "desk.lan");
    EXPECT_EQ(window->model().row(0).remoteComputer, "");
    EXPECT_TRUE(window->Label2->text().startsWith("Netstat status as of: "));
    // The addresses went as one batch, whose context goes with the deadline: what is left is cancelled.
    ASSERT_EQ(names.batchContexts.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return names.batchContexts[0].isNull(); }));

    // A late answer does not change a finished load.
    names.release(kServer);
    QTest::qWait(20);
    EXPECT_EQ(window->model().row(0).remoteComputer, "");
}

TEST_F(FrmNetstatTest, SaveListOfOneRowIsTwelveLinesAndIsRebuiltAfterAnotherUpdate)
{
    tcp.setRows({{13, kLocal, 0x50, kServer, 443}});
    names.addReverse(kServer, "www.example.test");
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    click(window->Command2);
    ASSERT_NE(saveSlot, nullptr);
    EXPECT_TRUE(saveSlot->isVisible());
    EXPECT_EQ(saveSlot->windowTitle(), "Save NetStat List");
    EXPECT_EQ(saveSlot->defaultFileName(), "NetStat.txt");
    EXPECT_EQ(saveLines(), (QStringList{window->Label2->text(), "", "Total Connections: 1", "",
                                        "Connection: 01\tStatus: ", "\t  Local IP: 192.168.1.10",
                                        "\t  Local Computer: ", "\t  Local Port: 80", "\t  Remote IP: 203.0.113.7",
                                        "\t  Remote Computer: www.example.test", "\t  Remote Port: 443", ""}));

    // The save window keeps its list until Save List is pressed again.
    tcp.setRows({{platform::TcpListen, 0, 22, 0, 0}, {platform::TcpTimeWait, kLocal, 1, kServer, 2}});
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    EXPECT_EQ(saveLines().size(), 12);
    info::FrmNetstatSave *save = saveSlot;
    click(window->Command2);
    EXPECT_EQ(saveSlot, save) << "one save window";
    const QStringList lines = saveLines();
    ASSERT_EQ(lines.size(), 4 + 8 * 2);
    EXPECT_EQ(lines[2], "Total Connections: 2");
    EXPECT_EQ(lines[4], "Connection: 01\tStatus: LISTEN");
    EXPECT_EQ(lines[12], "Connection: 02\tStatus: TIME_WAIT");

    // "Save To File" writes what the save window holds, CR LF after every line.
    QTemporaryDir dir;
    const QString path = dir.filePath("NetStat.txt");
    saveSlot->saveTo(path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), (lines.join("\r\n") + "\r\n").toLocal8Bit());
}

TEST_F(FrmNetstatTest, Ipv6RowsShowTheirTextFormAndADualStackListenerIsOneStarRow)
{
    const auto any6 = testing_support::addr("::"), here = testing_support::addr("2001:db8::10"),
               there = testing_support::addr("2001:db8::7");
    platform::TcpRow dual{platform::TcpListen, any6, 9000, any6, 0};
    dual.dualStack = true;
    tcp.setRows({dual, {platform::TcpListen, any6, 9001, any6, 0}, {platform::TcpEstablished, here, 51000, there, 443}});
    names.addReverse(there, "six.example.test");
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    ASSERT_EQ(window->model().rowCount(), 3);
    EXPECT_EQ(window->model().row(0).localIp, "*") << "as ss shows a socket that takes both families";
    EXPECT_EQ(window->model().row(0).remoteIp, "*");
    EXPECT_EQ(window->model().row(1).localIp, "::") << "IPv6 only";
    EXPECT_EQ(window->model().row(2).localIp, "2001:db8::10");
    EXPECT_EQ(window->model().row(2).remoteComputer, "six.example.test");

    click(window->Command2);
    ASSERT_NE(saveSlot, nullptr);
    const QStringList lines = saveLines();
    ASSERT_EQ(lines.size(), 4 + 8 * 3);
    EXPECT_EQ(lines[5], "\t  Local IP: *");
    EXPECT_EQ(lines[4 + 16 + 1], "\t  Local IP: 2001:db8::10");
    EXPECT_EQ(lines[4 + 16 + 4], "\t  Remote IP: 2001:db8::7");
    EXPECT_EQ(lines[4 + 16 + 5], "\t  Remote Computer: six.example.test");
}

TEST_F(FrmNetstatTest, NothingToSaveIsSaidAndTheSaveWindowIsLeftAlone)
{
    click(window->Command2);
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(messageBox()->text(), "There is nothing in the list to save.");
    EXPECT_EQ(saveSlot, nullptr);
}

TEST_F(FrmNetstatTest, SaveListIsNotOfferedWhileALoadRuns)
{
    tcp.setRows({{platform::TcpEstablished, kLocal, 51000, kServer, 443}});
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    names.hold(kServer);
    click(window->Command1); // a second load, waiting for a name
    ASSERT_TRUE(waitUntil([this] { return window->model().rowCount() == 1; }));
    ASSERT_TRUE(window->loading());
    EXPECT_FALSE(window->Command2->isEnabled());
    QMetaObject::invokeMethod(window->Command2, "click"); // even a click that gets through does nothing
    EXPECT_EQ(saveSlot, nullptr);
    EXPECT_EQ(messageBox(), nullptr);
}

TEST_F(FrmNetstatTest, AnUnreadableTableIsSaidAsSuch)
{
    tcp.fail(platform::TcpTableNotSupported, "not supported");
    click(window->Command1);
    ASSERT_TRUE(waitUntil([this] { return messageBox() != nullptr; }));
    EXPECT_EQ(messageBox()->text(), "not supported by this system.");
    EXPECT_EQ(messageBox()->windowTitle(), "Error");
    EXPECT_EQ(messageBox()->icon(), QMessageBox::Information);
    EXPECT_EQ(window->Label2->text(), "Please Wait Loading List...");
    EXPECT_TRUE(window->Command1->isEnabled());
    EXPECT_TRUE(window->Command2->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    delete messageBox();

    // Any other failure: an empty table and a status line that says what went wrong, not "as of".
    tcp.setRows({{platform::TcpListen, 0, 22, 0, 0}});
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    tcp.fail(13, "Permission denied");
    click(window->Command1);
    ASSERT_TRUE(loadEnds());
    EXPECT_EQ(window->model().rowCount(), 0);
    EXPECT_EQ(window->Label2->text(), "Could not read the connection table: Permission denied");
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_TRUE(window->Command1->isEnabled());
}

} // namespace
