#include "monitor/tools/FrmResolve.h"

#include "tests/fakes/FakeNameService.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::addr;
using testing_support::ip;
using testing_support::waitUntil;

namespace {

class FrmResolveTest : public ::testing::Test {
protected:
    FrmResolveTest()
    {
        names.addHost("several.test", {ip("10.0.0.1"), ip("10.0.0.2"), ip("10.0.0.3")});
        names.addHost("one.test", {ip("192.0.2.7")});
        names.addReverse(ip("192.0.2.7"), "one.test");
        names.addHost("dual.test", {addr("2001:db8::7"), ip("192.0.2.7"), addr("fe80::1%1")});
        names.addReverse(addr("2001:db8::7"), "six.test");
        window.show();
    }
    // Types into a field and presses Enter there, as a user would.
    void enter(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    bool settled() { return waitUntil([this] { return !window.busy(); }); }

    fakes::FakeNameService names;
    tools::FrmResolve window{names};
};

TEST_F(FrmResolveTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(window.windowTitle(), "Resolve Host or IP");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.pos(), window.screen()->availableGeometry().topLeft());
    const std::pair<const char *, const char *> texts[] = {
        {"Text1", "Type Host Name Here"}, {"Text2", ""}, {"Text3", "Type IP Address Here"}, {"Text4", ""}};
    for (const auto &[name, text] : texts) {
        auto *field = window.findChild<QLineEdit *>(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(field->accessibleDescription(), name);
        EXPECT_FALSE(field->accessibleName().isEmpty()) << name;
    }
    const std::pair<const char *, const char *> captions[] = {
        {"Command1", "Get"}, {"Command3", "Get Host Name"}};
    for (const auto &[name, text] : captions)
        EXPECT_EQ(window.findChild<QPushButton *>(name)->text(), text) << name;
    EXPECT_EQ(window.findChild<QLabel *>("Label1")->text(), "IP Address");
    EXPECT_EQ(window.findChild<QLabel *>("Label12")->text(), "Host Name");
    EXPECT_EQ(window.findChild<QGroupBox *>("Frame2")->title(), "Get Host By Name");
    EXPECT_EQ(window.findChild<QGroupBox *>("Frame4")->title(), "Get Host By IP Address");
}

TEST_F(FrmResolveTest, ForwardLookupShowsTheLastAddressOfTheList)
{
    enter(window.Text1, "  several.test ");
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.Text2->text(), "10.0.0.3");
    EXPECT_EQ(names.nameQueries, QStringList{"several.test"}); // trimmed

    QTest::mouseClick(window.Command1, Qt::LeftButton); // the button does the same
    window.Text1->setText("missing.test");
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.Text2->text(), "Unable To Resolve");
}

TEST_F(FrmResolveTest, EveryAddressOfTheNameIsListedInTheSystemsOrder)
{
    enter(window.Text1, "dual.test");
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.Text2->text(), "fe80::1%lo") << "the last address, as with IPv4 alone";
    QStringList listed;
    for (int i = 0; i < window.lstAddresses->count(); ++i)
        listed << window.lstAddresses->item(i)->text();
    EXPECT_EQ(listed, (QStringList{"2001:db8::7", "192.0.2.7", "fe80::1%lo"}));
    EXPECT_EQ(window.lstAddresses->accessibleDescription(), "lstAddresses");

    enter(window.Text1, "missing.test");
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.lstAddresses->count(), 0) << "a failed lookup leaves no old addresses";
}

TEST_F(FrmResolveTest, AnEmptyAddressListKeepsTheOldText)
{
    names.addHost("bare.test", {});
    enter(window.Text1, "one.test");
    ASSERT_TRUE(settled());
    enter(window.Text1, "bare.test");
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.Text2->text(), "192.0.2.7");
}

TEST_F(FrmResolveTest, ReverseLookupShowsTheNameOrUnableToResolve)
{
    names.addReverse(ip("192.0.2.8"), QString(300, 'a') + "\0tail");
    struct Case {
        const char *input;
        QString shown;
    };
    const Case cases[] = {
        {" 192.0.2.7 ", "one.test"},
        {"192.0.2.8", QString(256, 'a')}, // at most 256 characters, up to a NUL
        {"192.0.2.99", "Unable To Resolve"},   // no name for it
        {"not.an.address", "Unable To Resolve"},
        {"300.1.1.1", "Unable To Resolve"},
        {"255.255.255.255", "Unable To Resolve"},
        {"", "Unable To Resolve"},
        {"2001:DB8:0::7", "six.test"},
        {"[2001:db8::7]", "six.test"},
        {"2001:db8::8", "Unable To Resolve"},
        {"2001:db8::g", "Unable To Resolve"},
    };
    for (const Case &c : cases) {
        window.Text4->clear();
        enter(window.Text3, c.input);
        ASSERT_TRUE(settled());
        EXPECT_EQ(window.Text4->text(), c.shown) << c.input;
    }
    // Texts that are no address never reach the name service.
    EXPECT_EQ(names.addressQueries, (QList<platform::IpAddress>{ip("192.0.2.7"), ip("192.0.2.8"), ip("192.0.2.99"),
                                                               addr("2001:db8::7"), addr("2001:db8::7"),
                                                               addr("2001:db8::8")}));
}

TEST_F(FrmResolveTest, ClassicShortAddressFormsAreAddresses)
{
    names.addReverse(ip("127.0.0.1"), "localhost");
    enter(window.Text3, "127.1");
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.Text4->text(), "localhost");
}

TEST_F(FrmResolveTest, PlaceholdersAreNotLookedUpButLoseTheirSpacesOnFocusLoss)
{
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(names.nameQueries.isEmpty());
    EXPECT_TRUE(names.addressQueries.isEmpty());
    EXPECT_TRUE(window.Text2->text().isEmpty());
    EXPECT_TRUE(window.Text4->text().isEmpty());

    // Focus passing through the fields strips their placeholders of spaces: then they are
    // ordinary text and are looked up.
    window.activateWindow();
    window.Text1->setFocus();
    window.Text3->setFocus();
    window.Command1->setFocus();
    EXPECT_EQ(window.Text1->text(), "TypeHostNameHere");
    EXPECT_EQ(window.Text3->text(), "TypeIPAddressHere");
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(names.nameQueries, QStringList{"TypeHostNameHere"});
    EXPECT_EQ(window.Text2->text(), "Unable To Resolve");
    EXPECT_EQ(window.Text4->text(), "Unable To Resolve");
}

TEST_F(FrmResolveTest, BusyPointerWhileALookupRunsAndANewLookupReplacesTheOld)
{
    names.hold();
    enter(window.Text1, "several.test");
    enter(window.Text1, "one.test");
    enter(window.Text3, "192.0.2.7");
    EXPECT_TRUE(window.busy());
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    // The window stays usable meanwhile.
    window.Text1->setText("typing on");
    EXPECT_TRUE(window.Command1->isEnabled());

    // The answers come newest first: the late answer to the replaced question is dropped.
    names.releaseHeld();
    ASSERT_TRUE(settled());
    QTest::qWait(20);
    EXPECT_EQ(window.Text2->text(), "192.0.2.7");
    EXPECT_EQ(window.Text4->text(), "one.test");
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FrmResolveTest, TextThatIsNoAddressEndsAReverseLookupInFlight)
{
    names.hold();
    enter(window.Text3, "192.0.2.7");
    enter(window.Text3, "garbage");
    EXPECT_FALSE(window.busy());
    names.releaseHeld();
    QTest::qWait(20);
    EXPECT_EQ(window.Text4->text(), "Unable To Resolve");
}

} // namespace
