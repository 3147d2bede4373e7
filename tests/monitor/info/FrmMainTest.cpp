#include "monitor/info/FrmMain.h"
#include "tests/fakes/FakeNetworkConfiguration.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ctime>

using info::FrmMain;
using platform::AdapterInformation;

namespace {

AdapterInformation adapter(const QString &description, const QString &address, const QString &mask = "255.255.255.0")
{
    AdapterInformation a;
    a.description = description;
    a.type = 6;
    a.address = QByteArray::fromHex("000a959d6816");
    a.addresses = {{address, mask}};
    return a;
}

// The local time zone for the length of a test.
class TimeZone {
public:
    explicit TimeZone(const char *tz) : m_old(std::getenv("TZ") ? std::getenv("TZ") : "")
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        m_old.empty() ? ::unsetenv("TZ") : ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    std::string m_old;
};

class FrmMainTest : public ::testing::Test {
protected:
    FrmMainTest()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        config.fixed.hostName = QStringLiteral("workstation");
        config.fixed.dnsServers = {QStringLiteral("192.0.2.53")};
        AdapterInformation eth = adapter("eth0", "192.0.2.10");
        eth.gateway = QStringLiteral("192.0.2.1");
        config.adapterList = {adapter("lo", "127.0.0.1", "255.0.0.0"), eth, adapter("wlan0", "198.51.100.20")};
        config.adapterList[0].type = 24;
        config.adapterList[2].type = 71;
        config.adapterList[2].address = QByteArray::fromHex("0211223344556677889900aabbccddeeff00112233"); // 20 bytes
    }
    ~FrmMainTest() override { QLocale::setDefault(QLocale::c()); }
    fakes::FakeNetworkConfiguration config;
};

TEST_F(FrmMainTest, LoadFillsTheFixedFrameAndTheFirstAdapter)
{
    config.fixed.nodeType = 0;
    config.fixed.enableRouting = true;
    FrmMain w(config);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("TCP/IP Configuration"));
    EXPECT_EQ(w.Frame1->Caption(), QStringLiteral("-Adapter Information-"));
    EXPECT_EQ(w.Frame2->Caption(), QStringLiteral("- Fixed Information -"));
    EXPECT_EQ(w.Text10->text(), QStringLiteral("workstation"));
    EXPECT_EQ(w.Combo2->count(), 1);
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("192.0.2.53")) << "a single server is shown selected";
    EXPECT_EQ(w.Text13->text(), QStringLiteral("Unknown node type"));
    EXPECT_EQ(w.Text14->text(), QString());
    EXPECT_EQ(w.Text15->text(), QStringLiteral("Yes"));
    EXPECT_EQ(w.Text16->text(), QStringLiteral("No"));
    EXPECT_EQ(w.Text17->text(), QStringLiteral("No"));

    EXPECT_EQ(w.Combo1->count(), 3);
    EXPECT_EQ(w.Combo1->itemText(2), QStringLiteral("wlan0"));
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("lo"));
    EXPECT_EQ(w.Text12->text(), QStringLiteral("Loopback adapter "));
    EXPECT_EQ(w.Text2->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("0-A-95-9D-68-16"));
    EXPECT_EQ(w.Text11->text(), QStringLiteral("No"));
    EXPECT_TRUE(w.Text2->isReadOnly());
    EXPECT_FALSE(w.Text13->isReadOnly());
}

TEST_F(FrmMainTest, SeveralDnsServersAreListedInOrderWithTheFirstShown)
{
    config.fixed.dnsServers = {"192.0.2.53", "198.51.100.53", "203.0.113.53"};
    config.fixed.nodeType = 8;
    FrmMain w(config);
    QStringList listed;
    for (int i = 0; i < w.Combo2->count(); ++i)
        listed << w.Combo2->itemText(i);
    EXPECT_EQ(listed, config.fixed.dnsServers);
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("192.0.2.53"));
    EXPECT_EQ(w.Text13->text(), QStringLiteral("Hybrid"));
}

TEST_F(FrmMainTest, ChoosingAnAdapterShowsItsOwnDetails)
{
    FrmMain w(config);
    Q_EMIT w.Combo1->activated(1);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(w.Text4->text(), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(w.Text12->text(), QStringLiteral("Ethernet adapter "));

    Q_EMIT w.Combo1->activated(2);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("198.51.100.20"));
    EXPECT_EQ(w.Text4->text(), QString()) << "no gateway through it";
    EXPECT_EQ(w.Text12->text(), QStringLiteral("Other adapter ")) << "type 71";
    EXPECT_EQ(w.Text1->text(), QStringLiteral("2-11-22-33-44-55-66-77")) << "a 20-byte address shows its first 8 bytes";

    // The adapters are read again at each choice; when one has gone, the last is shown.
    config.adapterList.pop_back();
    Q_EMIT w.Combo1->activated(2);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("192.0.2.10"));
}

TEST_F(FrmMainTest, AnAdapterWithTwoAddressesShowsTheSecond)
{
    config.adapterList[0].addresses = {{"192.0.2.10", "255.255.255.0"}, {"198.51.100.7", "255.255.255.128"}};
    FrmMain w(config);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("198.51.100.7"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("255.255.255.128"));
}

TEST_F(FrmMainTest, TypeTextsKeepTheirTrailingBlankExceptPpp)
{
    const std::pair<int, const char *> types[] = {{6, "Ethernet adapter "}, {9, "Token Ring adapter "},
                                                  {15, "FDDI adapter "},   {23, "PPP adapter"},
                                                  {24, "Loopback adapter "}, {28, "Slip adapter "},
                                                  {71, "Other adapter "},  {1, "Other adapter "}};
    for (const auto &[type, text] : types)
        EXPECT_EQ(FrmMain::adapterTypeText(type), QLatin1StringView(text)) << type;
    const std::pair<int, const char *> nodes[] = {{1, "Broadcast"}, {2, "Peer to peer"}, {4, "Mixed"},
                                                  {8, "Hybrid"},    {0, "Unknown node type"}, {3, "Unknown node type"}};
    for (const auto &[node, text] : nodes)
        EXPECT_EQ(FrmMain::nodeTypeText(node), QLatin1StringView(text)) << node;
    EXPECT_EQ(FrmMain::hardwareAddressText({}), QString());
}

TEST_F(FrmMainTest, LeaseTimesAreLocalAndANeverExpiringLeaseShowsNoExpiry)
{
    const TimeZone tokyo("JST-9");
    config.adapterList[0].dhcpEnabled = true;
    config.adapterList[0].dhcpServer = QStringLiteral("192.0.2.67");
    config.adapterList[0].leaseObtained = 1600000000; // 2020-09-13 12:26:40 UTC
    config.adapterList[0].leaseExpires = 1600086400;
    config.adapterList[1].dhcpEnabled = true;
    config.adapterList[1].leaseObtained = 1600000000;
    config.adapterList[1].leaseExpires = 0;
    FrmMain w(config);
    EXPECT_EQ(w.Text8->text(), QStringLiteral("Sun, Sep 13, 2020 09:26:40 pm"));
    EXPECT_EQ(w.Text9->text(), QStringLiteral("Mon, Sep 14, 2020 09:26:40 pm"));
    EXPECT_EQ(w.Text5->text(), QStringLiteral("192.0.2.67"));
    EXPECT_EQ(w.Text11->text(), QStringLiteral("Yes"));

    Q_EMIT w.Combo1->activated(1);
    EXPECT_EQ(w.Text8->text(), QStringLiteral("Sun, Sep 13, 2020 09:26:40 pm"));
    EXPECT_EQ(w.Text9->text(), QString()) << "expiry 0: the lease never expires";

    Q_EMIT w.Combo1->activated(2);
    EXPECT_EQ(w.Text8->text(), QString()) << "no lease";
    EXPECT_EQ(w.Text9->text(), QString());
    EXPECT_EQ(w.Text5->text(), QString());
}

// A network manager answers over D-Bus, which may take a while: the window shows what it has
// at once, asks off its thread, and fills in the adapter shown when the answer comes.
TEST_F(FrmMainTest, TheManagersLeasesComeInAfterTheRest)
{
    {
        FrmMain w(config);
        ASSERT_EQ(config.refreshAsked, (QList<QStringList>{{"lo", "eth0", "wlan0"}}));
        Q_EMIT w.Combo1->activated(1);
        EXPECT_EQ(w.Text2->text(), QStringLiteral("192.0.2.10")) << "shown while the manager is asked";
        EXPECT_EQ(w.Text11->text(), QStringLiteral("No"));
        EXPECT_EQ(w.Text5->text(), QString());

        std::vector<AdapterInformation> answered = config.adapterList;
        answered[1].dhcpEnabled = true;
        answered[1].dhcpServer = QStringLiteral("192.0.2.67");
        answered[1].leaseObtained = 1600000000;
        config.answerRefresh(answered);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Text5->text().isEmpty(); }, 5000));
        EXPECT_EQ(w.Text5->text(), QStringLiteral("192.0.2.67"));
        EXPECT_EQ(w.Text11->text(), QStringLiteral("Yes"));
        EXPECT_FALSE(w.Text8->text().isEmpty());
        EXPECT_EQ(w.Text2->text(), QStringLiteral("192.0.2.10")) << "still the adapter chosen";
        EXPECT_EQ(config.refreshAsked.size(), 1) << "asked once per opening";
    }
    // A window closed before the answer: the answer goes nowhere.
    {
        auto w = std::make_unique<FrmMain>(config);
        w.reset();
        config.answerRefresh(config.adapterList);
        QCoreApplication::processEvents();
    }
}

TEST_F(FrmMainTest, AFailingProbeLeavesTheWindowEmptyWithoutAMessage)
{
    config.failFixed = true;
    FrmMain w(config);
    EXPECT_EQ(config.adapterReads, 0) << "the adapters are not read either";
    EXPECT_EQ(w.Combo1->count(), 0);
    EXPECT_EQ(w.Text10->text(), QString());
    EXPECT_EQ(w.Text2->text(), QString());
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox *>(top), nullptr);
}

TEST_F(FrmMainTest, AFailedReadAtAChoiceKeepsTheBoxesAndTypingChangesNothing)
{
    config.fixed.dnsServers = {QStringLiteral("192.0.2.53"), QStringLiteral("198.51.100.53")};
    FrmMain w(config);
    w.show();
    config.failAdapters = true;
    Q_EMIT w.Combo1->activated(1);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("127.0.0.1"));

    config.failAdapters = false;
    const int reads = config.adapterReads;
    // Unknown text, another entry's whole text, and the start of one that a completion would finish.
    for (const char *typed : {"nonsense", "wlan0", "wl", "eth0", "198.51.100.53", "198.5"}) {
        for (QComboBox *combo : {w.Combo1, w.Combo2}) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(typed));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            QTest::keyClick(combo->lineEdit(), Qt::Key_Enter);
        }
        EXPECT_EQ(config.adapterReads, reads) << typed;
        EXPECT_EQ(w.Combo1->currentIndex(), 0) << typed;
        EXPECT_EQ(w.Combo2->currentIndex(), 0) << typed;
        EXPECT_EQ(w.Combo1->count(), 3);
        EXPECT_EQ(w.Combo2->count(), 2);
        EXPECT_EQ(w.Text2->text(), QStringLiteral("127.0.0.1")) << typed;
    }
}

TEST_F(FrmMainTest, ResizeKeepsTheFrameCentred)
{
    FrmMain w(config);
    w.show();
    w.resize(700, 800);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.Frame3->geometry().center(), w.rect().center());
    EXPECT_EQ(w.Frame3->size(), QSize(6135 / 15, 8055 / 15));
}

} // namespace
