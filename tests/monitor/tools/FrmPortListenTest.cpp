// The listener and the domain lookup windows on a socket layer without network: their controls,
// texts and input rules. Their network behaviour is tested on a namespace's loopback.
#include "monitor/tools/FrmPortListen.h"
#include "monitor/tools/frminternetdomain.h"

#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeSocketService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

template <typename W>
QMessageBox *messageBox(W &window)
{
    return window.template findChild<QMessageBox *>("messageBox");
}

class FrmPortListenTest : public ::testing::Test {
protected:
    FrmPortListenTest() { window.show(); }

    fakes::FakeSocketService sockets;
    fakes::FakeNameService names;
    tools::FrmPortListen window{sockets, names};
};

TEST_F(FrmPortListenTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(window.windowTitle(), "Port Listener");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.pos(), window.screen()->availableGeometry().topLeft());
    EXPECT_EQ(window.port3->text(), "139");
    EXPECT_EQ(window.port3->maxLength(), 5);
    EXPECT_EQ(window.port3->accessibleDescription(), "port3");
    EXPECT_TRUE(window.optTCP->isChecked());
    const std::pair<const char *, const char *> captions[] = {
        {"optTCP", "TCP/IP"}, {"optUDP", "UDP"}, {"cmdConnect", "Listen"}, {"cmdDisconnect", "Stop"},
        {"Close", "Close"},   {"Label1", "Port:"}, {"Label2", "Protocol:"}};
    for (const auto &[name, text] : captions) {
        auto *control = window.findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->property("text").toString(), text) << name;
        EXPECT_EQ(control->accessibleDescription(), name);
    }
    EXPECT_FALSE(window.cmdDisconnect->isEnabled());
    EXPECT_TRUE(window.txtStatus->isReadOnly());
    EXPECT_TRUE(window.txtStatus->toPlainText().isEmpty());
}

TEST_F(FrmPortListenTest, AnEmptyPortAsksForOneAndChangesNothing)
{
    window.txtStatus->setPlainText("earlier log");
    window.port3->clear();
    QTest::mouseClick(window.cmdConnect, Qt::LeftButton);
    QMessageBox *box = messageBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Please Enter A Port Number");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(window.txtStatus->toPlainText(), "earlier log");
    EXPECT_TRUE(window.cmdConnect->isEnabled());
    EXPECT_TRUE(sockets.listeners.empty());
}

TEST_F(FrmPortListenTest, APortThatIsNoWholeNumberFrom1To65535IsError10022)
{
    for (const char *port : {"0", "65536", "99999", "abc", "-1", "1.5", "8e1"}) {
        window.port3->setText(port);
        QTest::keyClick(window.port3, Qt::Key_Return); // Enter in the field listens too
        window.flushLog();
        EXPECT_EQ(window.txtStatus->toPlainText(),
                  "Error: 10022\n   Invalid argument: the port must be a whole number from 1 to 65535")
            << port;
        EXPECT_TRUE(window.cmdConnect->isEnabled() && window.port3->isEnabled()) << port;
        EXPECT_FALSE(window.cmdDisconnect->isEnabled()) << port;
        EXPECT_TRUE(sockets.listeners.empty()) << port;
    }
}

TEST(FrmPortListen, AFailedStartSaysWhatWentWrong)
{
    struct Case {
        platform::Error failure;
        const char *port;
        const char *log;
    };
    const Case cases[] = {
        {{10048, "Address in use"}, "139", "The port 139 is already open."},
        // The socket layer's words stand alone: the window adds no hint of its own.
        {{10013, "Permission denied: ports below 1024 need root or the CAP_NET_BIND_SERVICE capability"}, "139",
         "Error: 10013\r\n   Permission denied: ports below 1024 need root or the CAP_NET_BIND_SERVICE capability"},
        {{10013, "Permission denied"}, "5000", "Error: 10013\r\n   Permission denied"},
        {{10055, "No buffer space available"}, "5000", "Error: 10055\r\n   No buffer space available"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tools::FrmPortListen::startFailure(c.failure, c.port), c.log) << c.port;
}

TEST_F(FrmPortListenTest, APortHeldElsewhereIsAlreadyOpenAndTheWindowStaysIdle)
{
    sockets.busyPorts.insert(139);
    QTest::mouseClick(window.cmdConnect, Qt::LeftButton);
    window.flushLog();
    EXPECT_EQ(window.txtStatus->toPlainText(), "The port 139 is already open.");
    EXPECT_TRUE(window.cmdConnect->isEnabled() && window.port3->isEnabled());
    EXPECT_FALSE(window.cmdDisconnect->isEnabled());
}

TEST_F(FrmPortListenTest, SpacesVanishFromThePortOnFocusLoss)
{
    QApplication::setActiveWindow(&window);
    window.port3->setFocus();
    window.port3->setText(" 8 0 ");
    window.cmdConnect->setFocus();
    EXPECT_EQ(window.port3->text(), "80");
}

class frminternetdomainTest : public ::testing::Test {
protected:
    frminternetdomainTest() { window.show(); }

    fakes::FakeSocketService sockets;
    fakes::FakeNameService names;
    tools::frminternetdomain window{sockets, names};
};

TEST_F(frminternetdomainTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(window.windowTitle(), "Internet Domain Name Lookup");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.pos(), window.screen()->availableGeometry().topLeft());
    EXPECT_EQ(window.Label1->text(), "www.");
    EXPECT_EQ(window.Command4->text(), "lookup");
    EXPECT_TRUE(window.txtSearch->text().isEmpty());
    EXPECT_FALSE(window.txtResponse->isReadOnly());
    for (const char *name : {"Label1", "txtSearch", "Command4", "txtResponse"})
        EXPECT_EQ(window.findChild<QWidget *>(name)->accessibleDescription(), name);
}

TEST_F(frminternetdomainTest, AnEmptyNameAsksForOneAndConnectsNowhere)
{
    QTest::keyClick(window.txtSearch, Qt::Key_Return);
    QMessageBox *box = messageBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Please Enter A Domain");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_FALSE(window.querying());
    EXPECT_TRUE(sockets.connects.empty());
}

TEST_F(frminternetdomainTest, SpacesVanishFromTheNameOnFocusLoss)
{
    QApplication::setActiveWindow(&window);
    window.txtSearch->setFocus();
    window.txtSearch->setText(" exam ple.com ");
    window.Command4->setFocus();
    EXPECT_EQ(window.txtSearch->text(), "example.com");
}

} // namespace
