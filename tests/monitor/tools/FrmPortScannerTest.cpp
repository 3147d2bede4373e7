// The port scanner window over a fake socket layer and a fake name service.
#include "monitor/tools/FrmPortScanner.h"

#include "monitor/tools/FrmSaveList.h"
#include "monitor/tools/PortScanReport.h"
#include "monitor/tools/ScanRequest.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeSocketService.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Ipv4.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using fakes::FakeSocketService;
using testing_support::ip;
using testing_support::waitUntil;

namespace {

QStringList listed(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The message box the window showed last (and closes every one).
QString takeMessage(QMessageBox::Icon *icon = nullptr)
{
    QString text;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            text = box->text();
            if (icon)
                *icon = box->icon();
            box->close();
        }
    return text;
}

class FrmPortScannerTest : public testing::Test {
protected:
    FrmPortScannerTest()
    {
        names.addHost("target.test", {ip("10.0.0.9")});
        window.show();
    }
    ~FrmPortScannerTest() override
    {
        takeMessage();
        delete window.reportWindow();
    }

    void fill(const QString &host, const QString &lower, const QString &upper, const QString &count)
    {
        window.txtIP->setText(host);
        window.txtLowerBound->setText(lower);
        window.txtUpperBound->setText(upper);
        window.txtMaxConnections->setText(count);
    }
    // Scans and waits until the scan is over.
    bool scan(const QString &host, int lower, int upper, int count)
    {
        fill(host, QString::number(lower), QString::number(upper), QString::number(count));
        QTest::mouseClick(window.cmdScan, Qt::LeftButton);
        return window.scanning() && waitUntil([this] { return !window.scanning(); }, 20000);
    }
    std::vector<int> probedPorts() const
    {
        std::vector<int> ports;
        for (const platform::Endpoint &e : sockets.connects)
            ports.push_back(e.port);
        return ports;
    }
    static void openPorts(FakeSocketService &s, std::set<int> open)
    {
        s.respond = [open](platform::Endpoint e) {
            return open.count(e.port) ? FakeSocketService::kOpen : int(platform::SocketRefused);
        };
    }

    fakes::FakeNameService names;
    FakeSocketService sockets;
    tools::FrmPortScanner window{sockets, names};
};

TEST_F(FrmPortScannerTest, ShowsItsControlsWithTheirTextsAndStates)
{
    EXPECT_EQ(window.windowTitle(), "Port Scanner");
    const std::tuple<const char *, const char *, int> fields[] = {
        {"txtIP", "127.0.0.1", 32767}, {"txtLowerBound", "1", 5}, {"txtUpperBound", "65535", 5}, {"txtMaxConnections", "25", 2}};
    for (const auto &[name, text, maxLength] : fields) {
        auto *f = window.findChild<QLineEdit *>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->text(), text);
        EXPECT_EQ(f->maxLength(), maxLength) << name;
        EXPECT_EQ(f->alignment() & Qt::AlignHCenter, Qt::AlignHCenter) << name;
        EXPECT_FALSE(f->accessibleName().isEmpty()) << name;
    }
    const std::tuple<const char *, const char *, bool> buttons[] = {{"cmdScan", "Scan", true},
                                                                    {"cmdStop", "Stop", false},
                                                                    {"cmdClearList", "Clear List", true},
                                                                    {"Command1", "Save To File", false},
                                                                    {"Close", "Close", true}};
    for (const auto &[name, text, enabled] : buttons) {
        auto *b = window.findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), text);
        EXPECT_EQ(b->isEnabled(), enabled) << name;
        EXPECT_EQ(b->accessibleDescription(), name);
    }
    EXPECT_TRUE(window.cmdScan->isDefault());
    const std::pair<const char *, const char *> captions[] = {{"Text1", "Max Connections:"}, {"Text2", "IP Address:"},
                                                              {"Text3", "Ports to scan:"},   {"Text4", "Open Ports:"},
                                                              {"Text5", "Ports Scanned:"},   {"Portn", "0"}};
    for (const auto &[name, text] : captions) {
        auto *box = window.findChild<QLineEdit *>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->text(), text);
        EXPECT_FALSE(box->hasFrame());
    }
    EXPECT_EQ(window.findChild<QLabel *>("lblTo")->text(), "To");
    EXPECT_EQ(window.findChild<QLabel *>("Label1")->text(), "0%");
    EXPECT_TRUE(window.findChild<QListWidget *>("lstOpenPorts")->isSortingEnabled());
    EXPECT_EQ(window.timTimer.interval(), 100);
    EXPECT_FALSE(window.timTimer.isActive());
    EXPECT_EQ(window.pos(), window.screen()->availableGeometry().topLeft());
}

TEST_F(FrmPortScannerTest, ListsExactlyTheOpenPortsAndProbesEveryPortOnce)
{
    openPorts(sockets, {22, 80, 8080, 9000});
    ASSERT_TRUE(scan("127.0.0.1", 1, 9000, 25));
    EXPECT_EQ(listed(window.lstOpenPorts), (QStringList{"Port: 00022", "Port: 00080", "Port: 08080", "Port: 09000"}));
    std::vector<int> ports = probedPorts();
    std::sort(ports.begin(), ports.end());
    std::vector<int> expected(9000);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ports, expected) << "every port of the range once, none outside it";
    EXPECT_EQ(probedPorts()[24], 25) << "the first 25 ports go out at once";
    EXPECT_EQ(sockets.maxInFlight, 25);
    EXPECT_EQ(sockets.openSockets, 0);
    EXPECT_EQ(window.wskSocket->Indices(), QList<int>{0}) << "probe sockets exist only during a scan";

    EXPECT_EQ(window.Label4->text(), "Scan Finished!");
    EXPECT_TRUE(window.Label2->text().startsWith("Scan Started at "));
    EXPECT_TRUE(window.Label3->text().startsWith("Scan Finished at "));
    EXPECT_EQ(window.Label1->text(), "0%");
    EXPECT_EQ(window.Portn->text(), "0");
    EXPECT_EQ(window.PB1->value(), 1);
    EXPECT_EQ(window.windowTitle(), "Port Scanner");
    EXPECT_TRUE(window.cmdScan->isEnabled());
    EXPECT_FALSE(window.cmdStop->isEnabled());
    EXPECT_TRUE(window.Command1->isEnabled());
    EXPECT_TRUE(window.cmdClearList->isEnabled());
    EXPECT_TRUE(window.txtIP->isEnabled() && window.txtMaxConnections->isEnabled());
    EXPECT_FALSE(window.timTimer.isActive());
}

TEST_F(FrmPortScannerTest, TheScanEndsOnceWhenItsLastAttemptEnds)
{
    // Port 3 answers long after every other port is refused.
    openPorts(sockets, {3});
    sockets.delay = [](platform::Endpoint e) { return e.port == 3 ? 300 : 0; };
    fill("127.0.0.1", "1", "60", "25");
    QTest::mouseClick(window.cmdScan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sockets.connects.size() == 60; }));
    QTest::qWait(50);
    EXPECT_TRUE(window.scanning()) << "an attempt is still in flight";
    EXPECT_TRUE(window.Label4->text().isEmpty());
    EXPECT_FALSE(window.cmdScan->isEnabled());
    EXPECT_FALSE(window.Command1->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !window.scanning(); }));
    EXPECT_EQ(listed(window.lstOpenPorts), QStringList{"Port: 00003"});
    EXPECT_EQ(window.Label4->text(), "Scan Finished!");
}

TEST_F(FrmPortScannerTest, ShortRangesStartOnlyAsManySocketsAsPorts)
{
    const struct {
        int lower, upper, count;
    } cases[] = {{10, 12, 25}, {80, 80, 25}, {65535, 65535, 99}, {1, 5, 5}};
    for (const auto &c : cases) {
        sockets.connects.clear();
        sockets.maxInFlight = 0;
        openPorts(sockets, {c.upper});
        ASSERT_TRUE(scan("127.0.0.1", c.lower, c.upper, c.count)) << c.lower << "-" << c.upper;
        std::vector<int> expected;
        for (int p = c.lower; p <= c.upper; ++p)
            expected.push_back(p);
        EXPECT_EQ(probedPorts(), expected) << c.lower << "-" << c.upper;
        EXPECT_EQ(sockets.maxInFlight, c.upper - c.lower + 1);
        EXPECT_EQ(listed(window.lstOpenPorts), QStringList{QStringLiteral("Port: %1").arg(c.upper, 5, 10, QChar('0'))});
        EXPECT_EQ(window.Label4->text(), "Scan Finished!");
    }
}

TEST_F(FrmPortScannerTest, ProgressShowsTheNextPortAndItsShare)
{
    sockets.respond = [](platform::Endpoint) { return FakeSocketService::kSilent; };
    window.setConnectTimeout(60000);
    fill("127.0.0.1", "101", "300", "50");
    QTest::mouseClick(window.cmdScan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.Portn->text() != "0"; }));
    // Ports 101-150 are out: the next is 151, a quarter of the span 101-300.
    EXPECT_EQ(window.Portn->text(), " 151");
    EXPECT_EQ(window.Label1->text(), "25 %");
    EXPECT_EQ(window.windowTitle(), "25 % Port Scanner");
    EXPECT_EQ(window.PB1->value(), 151);
    window.cmdStop_Click();
}

TEST_F(FrmPortScannerTest, StopOrEscEndsTheScanAndClosesEverySocket)
{
    sockets.respond = [](platform::Endpoint e) { return e.port == 2 ? FakeSocketService::kOpen : FakeSocketService::kSilent; };
    window.setConnectTimeout(60000);
    const std::function<void()> stops[] = {
        [this] { QTest::mouseClick(window.cmdStop, Qt::LeftButton); },
        [this] {
            window.lstOpenPorts->setFocus(); // Esc wherever the focus is
            QTest::keyClick(window.lstOpenPorts, Qt::Key_Escape);
        },
    };
    for (const auto &stop : stops) {
        fill("127.0.0.1", "1", "1000", "25");
        QTest::mouseClick(window.cmdScan, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sockets.inFlight == 25 && window.lstOpenPorts->count() == 1; }));
        stop();
        EXPECT_FALSE(window.scanning());
        EXPECT_EQ(sockets.openSockets, 0);
        EXPECT_EQ(window.Label4->text(), "Scan Stopped By User!");
        EXPECT_TRUE(window.Label3->text().startsWith("Scan Stopped at "));
        EXPECT_EQ(listed(window.lstOpenPorts), QStringList{"Port: 00002"}) << "what was found stays";
        EXPECT_TRUE(window.cmdScan->isEnabled());
        EXPECT_FALSE(window.cmdStop->isEnabled());
        EXPECT_TRUE(window.Command1->isEnabled());
        EXPECT_TRUE(window.txtIP->isEnabled());
    }
}

TEST_F(FrmPortScannerTest, EnterAnywhereScans)
{
    openPorts(sockets, {7});
    fill("127.0.0.1", "1", "10", "5");
    window.lstOpenPorts->setFocus();
    QTest::keyClick(window.lstOpenPorts, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !window.scanning() && window.lstOpenPorts->count() == 1; }));
    EXPECT_EQ(sockets.connects.size(), 10u);
    // In a field: the same scan, started once.
    window.txtUpperBound->setFocus();
    QTest::keyClick(window.txtUpperBound, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return !window.scanning() && sockets.connects.size() >= 20u; }));
    QTest::qWait(20);
    EXPECT_EQ(sockets.connects.size(), 20u);
}

TEST_F(FrmPortScannerTest, ClearListEmptiesTheResults)
{
    openPorts(sockets, {5});
    ASSERT_TRUE(scan("127.0.0.1", 1, 9, 3));
    ASSERT_EQ(window.lstOpenPorts->count(), 1);
    QTest::mouseClick(window.cmdClearList, Qt::LeftButton);
    EXPECT_EQ(window.lstOpenPorts->count(), 0);
    for (QLabel *label : {window.Label2, window.Label3, window.Label4})
        EXPECT_TRUE(label->text().isEmpty());
    EXPECT_FALSE(window.Command1->isEnabled());
}

TEST_F(FrmPortScannerTest, TheReportHoldsTheScanAndProposesAFileForTheAddress)
{
    sockets.respond = [](platform::Endpoint e) {
        return e.port == 80 || e.port == 443 ? FakeSocketService::kOpen : int(platform::SocketRefused);
    };
    for (const bool anyOpen : {true, false}) {
        const int upper = anyOpen ? 500 : 50;
        ASSERT_TRUE(scan("10.0.0.1", 20, upper, 25));
        QTest::mouseClick(window.Command1, Qt::LeftButton);
        tools::FrmSaveList *report = window.reportWindow();
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->isVisible());
        EXPECT_TRUE(report->isWindow());
        EXPECT_EQ(report->objectName(), "FrmReport");
        EXPECT_EQ(report->windowTitle(), "Port Scanner Report");
        EXPECT_EQ(report->defaultFileName(), "Scanned_10.0.0.1.txt");
        QStringList expected{"Address Scanned: 10.0.0.1", "", window.Label2->text(), window.Label3->text(), "",
                             QStringLiteral("Ports Scanned: 20 To %1").arg(upper), ""};
        if (anyOpen)
            expected << "Total Ports Found Open: 2" << "" << "Current Ports Found Open:" << "Port: 00080" << "Port: 00443";
        else
            expected << "Total Ports Found Open: 0" << "" << "Current Ports Found Open:" << "";
        EXPECT_EQ(report->lines(), expected);
        EXPECT_EQ(window.lstOpenPorts->currentRow(), window.lstOpenPorts->count() - 1)
            << "the copy leaves the last entry selected";
    }
    // The report is a window of its own: it keeps its lines when the scanner goes.
    QPointer<tools::FrmSaveList> report = window.reportWindow();
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(report.isNull());
    EXPECT_EQ(report->lines().first(), "Address Scanned: 10.0.0.1");
}

TEST_F(FrmPortScannerTest, BadInputGetsAMessageAndNoScan)
{
    const char *const kBadHost = "IP Address: enter a host name, a dotted address such as 10.0.0.1 or an IPv6 "
                                 "address such as 2001:db8::1.";
    const struct {
        const char *host, *lower, *upper, *count, *message, *field;
    } cases[] = {
        {"", "1", "2", "3", "Please Enter A IP", "txtIP"},
        {"127.0.0.1", "", "2", "3", "Please Enter A Begining Port", "txtLowerBound"},
        {"127.0.0.1", "1", "", "3", "Please Enter A Ending Port", "txtUpperBound"},
        {"127.0.0.1", "1", "2", "", "Please Enter A Max Connection", "txtMaxConnections"},
        {"300.1.2.3", "1", "2", "3", kBadHost, "txtIP"},
        {"host;rm", "1", "2", "3", kBadHost, "txtIP"},
        {"2001:db8::g", "1", "2", "3", kBadHost, "txtIP"},
        {"::1%", "1", "2", "3", kBadHost, "txtIP"},
        {"127.0.0.1", "0", "2", "3", "Ports to scan: the first port is a whole number from 1 to 65535.", "txtLowerBound"},
        {"127.0.0.1", "8x", "9", "3", "Ports to scan: the first port is a whole number from 1 to 65535.", "txtLowerBound"},
        {"127.0.0.1", "1", "65536", "3", "Ports to scan: the last port is a whole number from 1 to 65535.", "txtUpperBound"},
        {"127.0.0.1", "90", "80", "3", "Ports to scan: the last port is a whole number from 90 to 65535.", "txtUpperBound"},
        {"127.0.0.1", "1", "2", "0", "Max Connections: a whole number from 1 to 99.", "txtMaxConnections"},
        {"127.0.0.1", "1", "2", "-5", "Max Connections: a whole number from 1 to 99.", "txtMaxConnections"},
    };
    for (const auto &c : cases) {
        fill(c.host, c.lower, c.upper, c.count);
        QTest::mouseClick(window.cmdScan, Qt::LeftButton);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        EXPECT_EQ(takeMessage(&icon), c.message) << c.host << " " << c.lower << " " << c.upper << " " << c.count;
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_FALSE(window.scanning());
        EXPECT_EQ(window.focusWidget(), window.findChild<QWidget *>(c.field)) << c.message;
    }
    EXPECT_TRUE(sockets.connects.empty());
    EXPECT_TRUE(names.nameQueries.isEmpty());
}

TEST_F(FrmPortScannerTest, NamesAreLookedUpOnceAndAnUnknownOneEndsTheScan)
{
    openPorts(sockets, {30});
    ASSERT_TRUE(scan("target.test", 1, 100, 25));
    EXPECT_EQ(names.nameQueries, QStringList{"target.test"});
    EXPECT_EQ(sockets.connects.back().address, ip("10.0.0.9"));
    EXPECT_EQ(listed(window.lstOpenPorts), QStringList{"Port: 00030"});

    ASSERT_TRUE(scan("nowhere.test", 1, 100, 25));
    EXPECT_EQ(sockets.connects.size(), 100u) << "no probe without an address";
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    EXPECT_TRUE(takeMessage(&icon).startsWith("Unable To Resolve Host nowhere.test"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(window.Label4->text(), "Unable To Resolve Host");
    EXPECT_TRUE(window.cmdScan->isEnabled());
    EXPECT_EQ(sockets.openSockets, 0);
}

TEST_F(FrmPortScannerTest, ALocalShortageRetriesThePortInsteadOfCountingItClosed)
{
    // Port 5 meets a shortage of local ports twice, then is found open; port 6 never gets a
    // local port and is given up after its tries; the scan still ends.
    int shortages = 0;
    sockets.respond = [&](platform::Endpoint e) {
        if (e.port == 6 || (e.port == 5 && shortages < 2)) {
            shortages += e.port == 5;
            return int(platform::SocketAddressNotAvailable);
        }
        return e.port == 5 ? FakeSocketService::kOpen : int(platform::SocketRefused);
    };
    ASSERT_TRUE(scan("127.0.0.1", 1, 10, 4));
    EXPECT_EQ(listed(window.lstOpenPorts), QStringList{"Port: 00005"});
    const std::vector<int> ports = probedPorts();
    EXPECT_EQ(std::count(ports.begin(), ports.end(), 5), 3);
    EXPECT_EQ(std::count(ports.begin(), ports.end(), 6), tools::PortScanSchedule::kMaxTries);
    // Port 6 is neither open nor closed: the finish line and the report say it was not probed.
    const QString notProbed = "1 port could not be probed: this machine ran short of local ports or file handles.";
    EXPECT_EQ(window.Label4->text(), "Scan Finished! " + notProbed);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    ASSERT_NE(window.reportWindow(), nullptr);
    const QStringList report = window.reportWindow()->lines();
    ASSERT_GE(report.size(), 8);
    EXPECT_EQ(report[5], "Ports Scanned: 1 To 10");
    EXPECT_EQ(report[6], notProbed);
    EXPECT_EQ(report[8], "Total Ports Found Open: 1");

    // The next scan starts from none.
    sockets.respond = [](platform::Endpoint) { return int(platform::SocketRefused); };
    ASSERT_TRUE(scan("127.0.0.1", 1, 3, 2));
    EXPECT_EQ(window.Label4->text(), "Scan Finished!");
}

TEST_F(FrmPortScannerTest, WithEqualBoundsTheCaptionShowsTheUnchangedPerCent)
{
    sockets.respond = [](platform::Endpoint) { return FakeSocketService::kSilent; };
    window.setConnectTimeout(60000);
    fill("127.0.0.1", "80", "80", "25");
    QTest::mouseClick(window.cmdScan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.Portn->text() != "0"; }));
    EXPECT_EQ(window.Label1->text(), "0%");
    EXPECT_EQ(window.windowTitle(), "0% Port Scanner");
    window.cmdStop_Click();
    EXPECT_EQ(window.windowTitle(), "Port Scanner");
}

TEST_F(FrmPortScannerTest, AHostThatDropsProbesEndsByTimeOuts)
{
    sockets.respond = [](platform::Endpoint) { return FakeSocketService::kSilent; };
    window.setConnectTimeout(30);
    ASSERT_TRUE(scan("127.0.0.1", 1, 300, 99));
    EXPECT_EQ(sockets.connects.size(), 300u);
    EXPECT_EQ(window.lstOpenPorts->count(), 0);
    EXPECT_EQ(window.Label4->text(), "Scan Finished!");
}

} // namespace
