#include "monitor/tools/FrmResolve.h"

#include "platform/linux/names/LinuxNameService.h"
#include "tests/support/EventLoop.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

// The resolver window on the machine's own name service, with names /etc/hosts answers
// ("localhost" and 127.0.0.1): the resolver sends no query for them.
TEST(FrmResolveReal, HostsFileNamesBothWays)
{
    platform::LinuxNameService names;
    tools::FrmResolve window(names);
    window.show();

    window.Text1->setText("localhost");
    QTest::keyClick(window.Text1, Qt::Key_Return);
    window.Text3->setText("127.0.0.1");
    QTest::keyClick(window.Text3, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !window.busy(); }));
    EXPECT_EQ(window.Text2->text(), "127.0.0.1");
    EXPECT_EQ(window.Text4->text(), "localhost");
}

} // namespace
