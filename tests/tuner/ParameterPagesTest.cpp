#include "tests/tuner/TunerFixture.h"
#include "tuner/InterfaceIdList.h"
#include "tuner/ParameterPages.h"
#include "tuner/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using tuner::InterfaceIdList;
using tuner::ParameterPages;
using tuner::RegistryValue;

namespace {

// The interface keys; built when used, as the key path is another file's static.
QString interfaceKey(const char *id) { return ParameterPages::kInterfaceKey + QString::fromLatin1(id); }

struct ItemsCase {
    const char *text;
    QStringList entries;
    QStringList ids;
};

class InterfaceItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(InterfaceItemsTest, FollowTheItemRules)
{
    const InterfaceIdList list = InterfaceIdList::parse(GetParam().text);
    EXPECT_EQ(list.entries(), GetParam().entries);
    EXPECT_EQ(list.ids(), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Items, InterfaceItemsTest,
    ::testing::Values(
        ItemsCase{"\"a\"\n\"eth0\"\n\"z\"\n", {"a", "eth0", "z"}, {"eth0"}},
        ItemsCase{"a,eth0,wlan0,z", {"a", "eth0", "wlan0", "z"}, {"eth0", "wlan0"}},
        ItemsCase{"a\r\n   eth0\r\nz\r\n", {"a", "eth0", "z"}, {"eth0"}},
        ItemsCase{"\"a\",\"x,y\" ,z", {"a", "x,y", "z"}, {"x,y"}},
        ItemsCase{"a\n\nz\n", {"a", "", "z"}, {""}},
        ItemsCase{"a,b", {"a", "b"}, {}},
        ItemsCase{"", {}, {}},
        ItemsCase{"1,2,3,4,5,6,7,8,9,10,11,12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                  {"2", "3", "4", "5", "6", "7", "8", "9"}}));

TEST(InterfaceListerTest, WaitsForTheListerAndTakesAMissingFileAsAnEmptyList)
{
    QTemporaryDir folder;
    EXPECT_EQ(InterfaceIdList::load(folder.path()).count(), 0) << "no lister, no file";

    // A slow lister: the list is what it writes, not what lay there before.
    QFile script(QDir(folder.path()).filePath(QStringLiteral("interfaz")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 0.3\nprintf '\"first\"\\n\"eth7\"\\n\"last\"\\n' > \"$(dirname \"$0\")/interfaz.txt\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    QFile old(QDir(folder.path()).filePath(QStringLiteral("interfaz.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale,old,list");
    old.close();
    EXPECT_EQ(InterfaceIdList::load(folder.path()).ids(), QStringList{QStringLiteral("eth7")});
}

class ParameterPagesTest : public tuner_testing::TunerFixture {
protected:
    ParameterPages &pages() { return window->pages(); }
    void ok() { QTest::mouseClick(window->cmdAceptar, Qt::LeftButton); }
};

TEST_F(ParameterPagesTest, MtuBoxShowsTheLastInterfaceReadOr1500WhenItHasNone)
{
    listInterfaces({QStringLiteral("eth0"), QStringLiteral("eth1")});
    store(interfaceKey("eth0"), QStringLiteral("MTU"), RegistryValue::integer32(576));
    open();
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("1500")) << "eth1, read last, has no MTU";

    store(interfaceKey("eth1"), QStringLiteral("MTU"), RegistryValue::text(QStringLiteral("1492.5 bytes")));
    open();
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("1492")) << "leading number, halves to even";
    store(interfaceKey("eth1"), QStringLiteral("MTU"), RegistryValue::integer32(576));
    open();
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("576"));
}

TEST_F(ParameterPagesTest, ReceiveWindowAndTtlLoadWithTheLabelInTheWindowsLanguage)
{
    store(ParameterPages::kMstcpKey, QStringLiteral("DefaultRcvWindow"), RegistryValue::text(QStringLiteral("371260")));
    store(ParameterPages::kMstcpKey, QStringLiteral("DefaultTTL"), RegistryValue::text(QStringLiteral("64")));
    open();
    EXPECT_EQ(pages().cboRWIN->currentText(), QStringLiteral("371260"));
    EXPECT_EQ(pages().ccrpSlider1->value(), 64);
    EXPECT_EQ(pages().Label36->text(), QStringLiteral("64 servidores"));

    setEnglish(true);
    open();
    EXPECT_EQ(pages().Label36->text(), QStringLiteral("64 servers"));

    for (const RegistryValue &tiny : {RegistryValue::integer32(1), RegistryValue::integer32(0)}) {
        store(ParameterPages::kMstcpKey, QStringLiteral("DefaultTTL"), tiny);
        open();
        EXPECT_EQ(pages().ccrpSlider1->value(), 128);
        EXPECT_EQ(pages().Label36->text(), QStringLiteral("128 servers"));
    }
}

TEST_F(ParameterPagesTest, FlagsLoadWhereStoredAndAMissingFlagKeepsItsBox)
{
    open();
    for (QCheckBox *box : {pages().chkMTU, pages().Check1, pages().Check2})
        EXPECT_FALSE(box->isChecked()) << "no flag key: every box clear";

    store(ParameterPages::kFlagKey, QStringLiteral("chkMTU"), RegistryValue::text(QStringLiteral("0")));
    store(ParameterPages::kFlagKey, QStringLiteral("Check2"), RegistryValue::text(QStringLiteral("1")));
    open();
    EXPECT_FALSE(pages().chkMTU->isChecked());
    EXPECT_TRUE(pages().Check1->isChecked()) << "Check1 has no value: it keeps its design state";
    EXPECT_TRUE(pages().Check2->isChecked());
}

TEST_F(ParameterPagesTest, OkWritesTheWholeSetInOrderAndEnds)
{
    listInterfaces({QStringLiteral("eth0"), QStringLiteral("eth1")});
    store(ParameterPages::kFlagKey, QStringLiteral("chkMTU"), RegistryValue::text(QStringLiteral("1")));
    store(ParameterPages::kFlagKey, QStringLiteral("Check1"), RegistryValue::text(QStringLiteral("0")));
    store(ParameterPages::kFlagKey, QStringLiteral("Check2"), RegistryValue::text(QStringLiteral("1")));
    open();
    window->show();
    pages().txtMTU->setText(QStringLiteral("1400"));
    pages().cboRWIN->setCurrentText(QStringLiteral("64240"));
    pages().ccrpSlider1->setValue(64);
    ok();

    const QString m = ParameterPages::kMstcpKey, t = ParameterPages::kTcpipKey, f = ParameterPages::kFlagKey;
    EXPECT_EQ(recorder.writes, QStringList({interfaceKey("eth0") + "|MTU|4", interfaceKey("eth1") + "|MTU|4", m + "|DefaultRcvWindow|1",
                                            m + "|DefaultTTL|4", t + "|EnablePMTUDiscovery|4", f + "|chkMTU|1",
                                            t + "|TcpMaxDataRetransmissions|4", f + "|Check2|1", t + "|SackOpts|4",
                                            f + "|Check1|1"}));
    EXPECT_EQ(read(interfaceKey("eth1"), QStringLiteral("MTU")), RegistryValue::integer32(1400));
    EXPECT_EQ(read(m, QStringLiteral("DefaultRcvWindow")), RegistryValue::text(QStringLiteral("64240")));
    EXPECT_EQ(read(m, QStringLiteral("DefaultTTL")), RegistryValue::integer32(64));
    EXPECT_EQ(read(t, QStringLiteral("EnablePMTUDiscovery")), RegistryValue::integer32(1));
    EXPECT_EQ(read(t, QStringLiteral("TcpMaxDataRetransmissions")),
              RegistryValue::integer32(ParameterPages::kRetransmissionsAdjusted));
    EXPECT_EQ(read(t, QStringLiteral("SackOpts")), RegistryValue::integer32(0));
    EXPECT_EQ(read(f, QStringLiteral("Check1")), RegistryValue::text(QStringLiteral("0")));
    EXPECT_FALSE(window->isVisible()) << "OK ends the program";
}

TEST_F(ParameterPagesTest, WithoutFlagKeyOkWritesEveryOptionOffAndTheTtlAsANumberAfterAPreset)
{
    listInterfaces({});
    open();
    window->show();
    window->prc10MBIT();
    ASSERT_EQ(read(ParameterPages::kMstcpKey, QStringLiteral("DefaultTTL")), RegistryValue::text(QStringLiteral("128")));
    recorder.writes.clear();
    QTest::keyClick(window.get(), Qt::Key_Return); // Enter runs OK, the default button
    const QString t = ParameterPages::kTcpipKey, f = ParameterPages::kFlagKey;
    EXPECT_FALSE(recorder.writes.join(' ').contains(QStringLiteral("|MTU|"))) << "two items: no interface";
    EXPECT_EQ(read(ParameterPages::kMstcpKey, QStringLiteral("DefaultTTL")), RegistryValue::integer32(128));
    EXPECT_EQ(read(t, QStringLiteral("EnablePMTUDiscovery")), RegistryValue::integer32(0));
    EXPECT_EQ(read(t, QStringLiteral("SackOpts")), RegistryValue::integer32(0));
    EXPECT_EQ(read(t, QStringLiteral("TcpMaxDataRetransmissions")),
              RegistryValue::integer32(ParameterPages::kRetransmissionsDefault));
    for (const char *flag : {"chkMTU", "Check1", "Check2"})
        EXPECT_EQ(read(f, QString::fromLatin1(flag)), RegistryValue::text(QStringLiteral("0"))) << flag;
}

struct RefusalCase {
    const char *mtu;
    const char *rwin;
};

class OkRefusalTest : public ParameterPagesTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OkRefusalTest, NonsenseIsRefusedWithAMessageAndNothingWritten)
{
    open();
    window->show();
    pages().txtMTU->setText(QString::fromLatin1(GetParam().mtu));
    pages().cboRWIN->setCurrentText(QString::fromLatin1(GetParam().rwin));
    ok();
    EXPECT_TRUE(recorder.writes.isEmpty()) << recorder.writes.join(' ').toStdString();
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->openMessage(), nullptr);
    EXPECT_TRUE(window->openMessage()->text().contains(QStringLiteral("No se ha cambiado nada")));
    // The boxes lie on pages the user never sees: the message says what sets them.
    EXPECT_TRUE(window->openMessage()->text().contains(QStringLiteral("elija su conexión y pulse Accelerate")))
        << window->openMessage()->text().toStdString();
    window->openMessage()->close();
}

INSTANTIATE_TEST_SUITE_P(Values, OkRefusalTest,
                         ::testing::Values(RefusalCase{"abc", "4288"}, RefusalCase{"67", "4288"},
                                           RefusalCase{"65536", "4288"}, RefusalCase{"1500.5", "4288"},
                                           RefusalCase{"", "4288"}, RefusalCase{"1500", ""},
                                           RefusalCase{"1500", "0"}, RefusalCase{"1500", "1073741824"},
                                           RefusalCase{"1500", "42 88"}));

TEST_F(ParameterPagesTest, RefusalSpeaksTheWindowsLanguageAndTheEdgesPass)
{
    setEnglish(true);
    open();
    pages().cboRWIN->setCurrentText(QString());
    EXPECT_TRUE(pages().refusal()->startsWith(QStringLiteral("The receive window (RWIN)")));
    for (const auto &[mtu, rwin] : {std::pair{"68", "1"}, std::pair{"65535", "1073741823"}}) {
        pages().txtMTU->setText(QString::fromLatin1(mtu));
        pages().cboRWIN->setCurrentText(QString::fromLatin1(rwin));
        EXPECT_FALSE(pages().refusal()) << mtu << " " << rwin;
    }
}

TEST_F(ParameterPagesTest, UpDownStepsTheLeadingNumberWithoutLimits)
{
    open();
    QToolButton *up = pages().ccrpUpDown1->upButton();
    QToolButton *down = pages().ccrpUpDown1->downButton();
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("1501"));
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("1500"));
    pages().txtMTU->setText(QStringLiteral("abc"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("1"));
    pages().txtMTU->setText(QStringLiteral("0"));
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(pages().txtMTU->text(), QStringLiteral("-1"));
}

TEST_F(ParameterPagesTest, SliderMovesTheTtlLabelInTheLanguageOfTheMoment)
{
    open();
    pages().ccrpSlider1->setValue(32);
    EXPECT_EQ(pages().Label36->text(), QStringLiteral("32 servidores"));
    setEnglish(true);
    pages().ccrpSlider1->setValue(33);
    EXPECT_EQ(pages().Label36->text(), QStringLiteral("33 servers"));
}

} // namespace
