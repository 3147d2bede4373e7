#include "monitor/tools/FrmPing.h"

#include "tests/fakes/FakeEchoService.h"
#include "tests/support/Ipv4.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using fakes::echoReply;
using fakes::ipv4;
using testing_support::waitUntil;

namespace {

constexpr std::uint32_t kLoopback = ipv4(127, 0, 0, 1);

class FrmPingTest : public ::testing::Test {
protected:
    FrmPingTest()
    {
        names.addHost("127.0.0.1", {kLoopback});
        echo.respond = [](const platform::EchoRequest &r) {
            return echoReply(r.address, 0, 0, int(r.data.size()), 64);
        };
        window = std::make_unique<tools::FrmPing>(echo, names);
        window->show();
    }
    ~FrmPingTest() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "messageBox")
                delete w;
    }
    template <typename T>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool ranToEnd() { return waitUntil([this] { return !window->layer().running(); }); }
    QMessageBox *messageBox() const { return window->findChild<QMessageBox *>("messageBox"); }

    fakes::FakeEchoService echo;
    fakes::FakeNameService names;
    std::unique_ptr<tools::FrmPing> window;
};

TEST_F(FrmPingTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(window->windowTitle(), "Ping");
    const std::pair<const char *, const char *> fields[] = {
        {"Host", "127.0.0.1"}, {"lblPingTimes", "4"}, {"lblPacketSize", "32"}};
    for (const auto &[name, text] : fields) {
        auto *field = child<QLineEdit>(name);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(field->accessibleDescription(), name);
        EXPECT_FALSE(field->accessibleName().isEmpty()) << name;
    }
    const std::pair<const char *, const char *> captions[] = {
        {"lblIpHost", "Ip/Host:"}, {"lblPings", "Ping(s):"}, {"lblPacket", "Packet:"}};
    for (const auto &[name, text] : captions) {
        auto *label = child<QLabel>(name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
    }
    ASSERT_TRUE(child<QPushButton>("cmdPing"));
    EXPECT_EQ(child<QPushButton>("cmdPing")->text(), "Ping");
    EXPECT_EQ(child<QPushButton>("Close")->text(), "Close");
    auto *log = child<QPlainTextEdit>("txtStatus");
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->accessibleDescription(), "txtStatus");
}

TEST_F(FrmPingTest, DefaultRunLogsFourRepliesAndTheAverageWithoutATrailingBreak)
{
    QTest::mouseClick(window->cmdPing, Qt::LeftButton);
    ASSERT_TRUE(ranToEnd());
    const QString line = " Reply from 127.0.0.1: Bytes = 32 RTT = 0ms TTL = 64\n";
    EXPECT_EQ(window->txtStatus->toPlainText(), line + line + line + line + "\n Average Speed: 0.");
    ASSERT_EQ(echo.requests.size(), 4u);
    EXPECT_EQ(echo.requests[0].ttl, 255);
    EXPECT_EQ(echo.requests[0].data, QByteArray(32, ' '));
    EXPECT_TRUE(window->cmdPing->isEnabled());
}

TEST_F(FrmPingTest, AnIpv6HostIsPingedAtItsFirstAddressAndShownInItsTextForm)
{
    // The system's order puts the IPv6 address first: the run goes there, and the lines show it
    // where they show an IPv4 address.
    names.addHost("dual.test", {testing_support::addr("2001:db8::5"), kLoopback});
    window->Host->setText("dual.test");
    QTest::mouseClick(window->cmdPing, Qt::LeftButton);
    ASSERT_TRUE(ranToEnd());
    const QString line = " Reply from 2001:db8::5: Bytes = 32 RTT = 0ms TTL = 64\n";
    EXPECT_EQ(window->txtStatus->toPlainText(), line + line + line + line + "\n Average Speed: 0.");
    ASSERT_EQ(echo.requests.size(), 4u);
    EXPECT_EQ(echo.requests[0].address, testing_support::addr("2001:db8::5"));
}

TEST_F(FrmPingTest, BadInputGetsAMessageAndNoRun)
{
    const struct {
        const char *field;
        const char *text;
        const char *message;
    } cases[] = {
        {"Host", "", "Please Enter A Ip/Host To Ping."},
        {"lblPingTimes", "four", "Ping(s) must be a number from 0 to 32767."},
        {"lblPingTimes", "", "Ping(s) must be a number from 0 to 32767."},
        {"lblPingTimes", "-1", "Ping(s) must be a number from 0 to 32767."},
        {"lblPingTimes", "32768", "Ping(s) must be a number from 0 to 32767."},
        {"lblPacketSize", "3x", "Packet must be a number of bytes from 0 to 65500."},
        {"lblPacketSize", "-5", "Packet must be a number of bytes from 0 to 65500."},
        {"lblPacketSize", "65501", "Packet must be a number of bytes from 0 to 65500."},
    };
    for (const auto &c : cases) {
        window = std::make_unique<tools::FrmPing>(echo, names);
        window->findChild<QLineEdit *>(c.field)->setText(c.text);
        QTest::mouseClick(window->cmdPing, Qt::LeftButton);
        QMessageBox *box = messageBox();
        ASSERT_NE(box, nullptr) << c.field << " = " << c.text;
        EXPECT_EQ(box->text(), c.message);
        EXPECT_FALSE(window->layer().running());
        EXPECT_TRUE(names.nameQueries.isEmpty());
    }
    EXPECT_TRUE(echo.requests.empty());
}

TEST_F(FrmPingTest, PacketSizeRoundsHalvesToEvenAndZeroPingsLogNothing)
{
    const std::pair<const char *, int> sizes[] = {{"32.5", 32}, {"33.5", 34}, {"0", 0}, {"65500", 65500}};
    for (const auto &[text, bytes] : sizes) {
        echo.requests.clear();
        window->lblPingTimes->setText("1");
        window->lblPacketSize->setText(text);
        QTest::mouseClick(window->cmdPing, Qt::LeftButton);
        ASSERT_TRUE(ranToEnd());
        ASSERT_EQ(echo.requests.size(), 1u) << text;
        EXPECT_EQ(echo.requests[0].data.size(), bytes) << text;
    }
    echo.requests.clear();
    window->lblPingTimes->setText("0");
    QTest::mouseClick(window->cmdPing, Qt::LeftButton);
    ASSERT_TRUE(ranToEnd());
    EXPECT_TRUE(echo.requests.empty());
    EXPECT_EQ(window->txtStatus->toPlainText(), "");
}

TEST_F(FrmPingTest, UnresolvableHostSaysSo)
{
    window->Host->setText("nowhere");
    QTest::mouseClick(window->cmdPing, Qt::LeftButton);
    ASSERT_TRUE(ranToEnd());
    EXPECT_EQ(window->txtStatus->toPlainText(), "Unable To Resolve Host");
    EXPECT_TRUE(echo.requests.empty());
}

TEST_F(FrmPingTest, FieldsLoseEverySpaceWhenTheyLoseFocus)
{
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->Host->setFocus();
    window->Host->setText(" 127. 0.0.1 ");
    window->lblPingTimes->setFocus();
    EXPECT_EQ(window->Host->text(), "127.0.0.1");
    window->lblPingTimes->setText("1 0");
    window->lblPacketSize->setFocus();
    EXPECT_EQ(window->lblPingTimes->text(), "10");
}

TEST_F(FrmPingTest, EnterOnTheLogStartsARunThroughTheDefaultButton)
{
    // The log is no input: Enter there goes to the window's default button.
    echo.holdAnswers = true;
    window->txtStatus->setFocus();
    QTest::keyClick(window->txtStatus, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return echo.heldCount() == 1; }));
    EXPECT_TRUE(window->cmdPing->isDefault());
    echo.holdAnswers = false;
    echo.deliverAll();
    ASSERT_TRUE(ranToEnd());
}

TEST_F(FrmPingTest, EnterStartsARunAndIsIgnoredWhileOneRuns)
{
    echo.holdAnswers = true;
    QTest::keyClick(window->Host, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return echo.heldCount() == 1; }));
    EXPECT_FALSE(window->cmdPing->isEnabled());

    QTest::keyClick(window->lblPacketSize, Qt::Key_Enter);
    QTest::keyClick(window->Host, Qt::Key_Return);
    EXPECT_EQ(names.nameQueries.size(), 2); // the one run's lookups
    EXPECT_EQ(echo.requests.size(), 1u);

    echo.holdAnswers = false;
    echo.deliverAll();
    ASSERT_TRUE(ranToEnd());
    EXPECT_EQ(echo.requests.size(), 4u);
}

TEST_F(FrmPingTest, ClosingTheWindowStopsItsRun)
{
    echo.holdAnswers = true;
    QTest::mouseClick(window->cmdPing, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return echo.heldCount() == 1; }));
    QTest::mouseClick(window->Close, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->layer().running());

    echo.deliverAll();
    QTest::qWait(20);
    EXPECT_EQ(echo.requests.size(), 1u);
    EXPECT_EQ(window->txtStatus->toPlainText(), "");
}

} // namespace
