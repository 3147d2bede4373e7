#include "core/OpenWebAddress.h"
#include "core/MessageBox.h"
#include "core/SiteInfo.h"
#include "tests/fakes/FakeWebOpener.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class OpenWebAddressTest : public ::testing::Test {
protected:
    QMessageBox *box() const { return window.findChild<QMessageBox *>("messageBox"); }

    QWidget window;
    fakes::FakeWebOpener opener;
};

TEST_F(OpenWebAddressTest, HandsTheAddressOverEachTimeWithoutAMessage)
{
    window.show();
    for (int i = 0; i < 3; ++i) // quick clicks are not merged
        OpenWebAddress(&window, SiteInfo::address, opener);
    ASSERT_EQ(opener.opened.size(), 3u);
    EXPECT_EQ(opener.opened[0], QUrl(SiteInfo::address));
    EXPECT_EQ(box(), nullptr);
}

TEST_F(OpenWebAddressTest, NoOpenerAsksInSpanishAndNamesTheAddress)
{
    opener.present = false;
    window.show();
    OpenWebAddress(&window, "http://www.tellurate.example/a", opener); // returns: the box does not block
    EXPECT_TRUE(opener.opened.empty());
    QMessageBox *shown = box();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Dadarar Izadirev");
    EXPECT_EQ(shown->text(), QString::fromUtf8("Error en la dirección o en la conección internet "
                                               "http://www.tellurate.example/a"));
    EXPECT_EQ(shown->icon(), QMessageBox::Question);
    EXPECT_EQ(shown->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(shown->isVisible());

    shown->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(opener.opened.empty()) << "no second attempt, whatever the answer";
}

TEST_F(OpenWebAddressTest, AnOpenerThatFindsNoBrowserIsToldWithTheAddress)
{
    opener.result = platform::Error{3, "no program to open web addresses was found"};
    window.show();
    OpenWebAddress(&window, "https://nowhere.invalid/", opener);
    EXPECT_EQ(opener.opened.size(), 1u);
    QMessageBox *shown = nullptr;
    for (QMessageBox *b : window.findChildren<QMessageBox *>())
        if (b->isVisible())
            shown = b;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "No browser opened https://nowhere.invalid/: no program to open web addresses was found.");
    EXPECT_EQ(shown->windowTitle(), core::programTitle());
    shown->close();
}

TEST_F(OpenWebAddressTest, OnlyWebAddressesAreOpened)
{
    // A link must never turn into starting a program or opening a local file.
    for (const char *address : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "", "   "})
        OpenWebAddress(&window, address, opener);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(box(), nullptr);

    OpenWebAddress(&window, "www.tellurate.example", opener);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl("http://www.tellurate.example"));
}

} // namespace
