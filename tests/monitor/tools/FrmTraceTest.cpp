#include "monitor/tools/FrmTrace.h"

#include "monitor/tools/FrmPortScanner.h"
#include "monitor/tools/FrmSaveList.h"
#include "tests/fakes/FakeEchoService.h"
#include "tests/fakes/FakeNameService.h"
#include "tests/fakes/FakeSocketService.h"
#include "tests/support/EventLoop.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using fakes::echoReply;
using fakes::ipv4;
using testing_support::waitUntil;

namespace {

constexpr std::uint32_t kTarget = ipv4(10, 0, 0, 9);
constexpr std::uint32_t kRouter = ipv4(192, 168, 0, 1);

// Three hops to "target": a router, a silent one, the target.
class FrmTraceTest : public ::testing::Test {
protected:
    FrmTraceTest()
    {
        names.addHost("target", {kTarget});
        names.addHost("127.0.0.1", {ipv4(127, 0, 0, 1)});
        names.addReverse(kRouter, "gw.lan");
        names.addReverse(kTarget, "target.lan");
        names.addReverse(ipv4(127, 0, 0, 1), "localhost");
        echo.respond = [](const platform::EchoRequest &r) {
            if (r.address != kTarget || r.ttl >= 3)
                return echoReply(r.address, 0);
            if (r.ttl == 2)
                return fakes::FakeEchoService::timedOut();
            return echoReply(kRouter, platform::EchoTtlExpiredTransit);
        };
        window = std::make_unique<tools::FrmTrace>(echo, names);
        window->show();
    }
    ~FrmTraceTest() override
    {
        if (window)
            delete window->reportWindow(); // a window of its own: it outlives the trace window
    }

    // Starts a trace of `host` and waits until it and its resolve step are over.
    bool trace(const QString &host)
    {
        window->Host->setText(host);
        if (!waitUntil([this] { return window->TraceRT2->isEnabled(); }))
            return false;
        QTest::mouseClick(window->TraceRT2, Qt::LeftButton);
        return waitUntil([this] { return !window->layer().running() && !window->resolving(); });
    }

    fakes::FakeEchoService echo;
    fakes::FakeNameService names;
    std::unique_ptr<tools::FrmTrace> window;
};

TEST_F(FrmTraceTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(window->windowTitle(), "Trace Route");
    const std::pair<const char *, const char *> buttons[] = {
        {"TraceRT2", "Trace Route"}, {"Close", "Close"}, {"Command1", "Resolve"}, {"Command2", "Save To File"}};
    for (const auto &[name, text] : buttons) {
        auto *b = window->findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), text);
        EXPECT_EQ(b->accessibleDescription(), name);
    }
    auto *check = window->findChild<QCheckBox *>("Check1");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "Resolve Ip To Host When Finished.");
    EXPECT_TRUE(check->isChecked());
    auto *list = window->findChild<QTreeWidget *>("ListView1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), "Hop");
    EXPECT_EQ(list->headerItem()->text(1), "IP");
    EXPECT_EQ(list->headerItem()->text(2), "Host");
    EXPECT_EQ(list->toolTip(), "Double Click To Port Scan Selected IP");
    EXPECT_FALSE(list->accessibleName().isEmpty());
    EXPECT_EQ(window->findChild<QLabel *>("lblIPHost")->text(), "IP/Host:");
    EXPECT_EQ(window->findChild<QLabel *>("lblIP")->text(), "IP:");
    EXPECT_EQ(window->findChild<QLineEdit *>("Host")->text(), "");
}

TEST_F(FrmTraceTest, TraceButtonFollowsTheHostField)
{
    EXPECT_TRUE(waitUntil([&] { return !window->TraceRT2->isEnabled(); }));
    window->Host->setText("target");
    EXPECT_TRUE(waitUntil([&] { return window->TraceRT2->isEnabled(); }));
    window->Host->clear();
    EXPECT_TRUE(waitUntil([&] { return !window->TraceRT2->isEnabled(); }));
    QTest::keyClick(window->Host, Qt::Key_Return); // Enter with nothing to trace starts nothing
    QTest::qWait(10);
    EXPECT_TRUE(names.nameQueries.isEmpty());
}

TEST_F(FrmTraceTest, TraceOfLoopbackIsOneResolvedHop)
{
    ASSERT_TRUE(trace("127.0.0.1"));
    const QList<tools::HopRow> rows = window->rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].hop, " # 01");
    EXPECT_EQ(rows[0].ip, "127.0.0.1");
    EXPECT_EQ(rows[0].host, "localhost");
    EXPECT_EQ(window->IP->text(), "127.0.0.1");
    EXPECT_EQ(window->Label1->text(), "Resolving IP To Host Is Complete.");
    EXPECT_TRUE(window->Command1->isEnabled());
    EXPECT_TRUE(window->Command2->isEnabled());
}

TEST_F(FrmTraceTest, HopsAreResolvedAfterTheTraceOrOnlyOnRequest)
{
    ASSERT_TRUE(trace("target"));
    QList<tools::HopRow> rows = window->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].ip, "192.168.0.1");
    EXPECT_EQ(rows[0].host, "gw.lan");
    EXPECT_EQ(rows[1].ip, "Requested Timed Out");
    EXPECT_EQ(rows[1].host, "Unable To Resolve");
    EXPECT_EQ(rows[2].hop, " # 03");
    EXPECT_EQ(rows[2].host, "target.lan");
    EXPECT_EQ(window->ListView1->currentItem(), window->ListView1->topLevelItem(2));

    window->Check1->setChecked(false);
    ASSERT_TRUE(trace("target"));
    EXPECT_EQ(window->Label1->text(), "Trace Route has Completed");
    for (const auto &row : window->rows())
        EXPECT_EQ(row.host, "");

    // Resolving from a selected middle row fills that row and the ones below it only.
    names.addressQueries.clear();
    window->ListView1->setCurrentItem(window->ListView1->topLevelItem(1));
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window->resolving(); }));
    rows = window->rows();
    EXPECT_EQ(rows[0].host, "");
    EXPECT_EQ(rows[1].host, "Unable To Resolve");
    EXPECT_EQ(rows[2].host, "target.lan");
    EXPECT_EQ(names.addressQueries, QList<platform::IpAddress>{kTarget});
}

TEST_F(FrmTraceTest, UnresolvableHostGivesTheLayersMessage)
{
    ASSERT_TRUE(trace("nowhere"));
    auto *box = window->findChild<QMessageBox *>("messageBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Winsock Error 11001");
    EXPECT_TRUE(echo.requests.empty());
    EXPECT_TRUE(window->rows().isEmpty());
}

TEST_F(FrmTraceTest, AFailedLookupStillEndsWithTheResolveStep)
{
    window->Check1->setChecked(false);
    ASSERT_TRUE(trace("target"));
    ASSERT_EQ(window->Label1->text(), "Trace Route has Completed");

    window->Check1->setChecked(true);
    ASSERT_TRUE(trace("nowhere"));
    EXPECT_TRUE(window->rows().isEmpty());
    EXPECT_EQ(window->Label1->text(), "Resolving IP To Host Is Complete.") << "not the last run's text";
    EXPECT_TRUE(window->Command1->isEnabled());
    EXPECT_TRUE(window->Command2->isEnabled());
}

TEST_F(FrmTraceTest, HostFieldTakesTheTrimmedText)
{
    window->Check1->setChecked(false);
    window->Host->setText("  target ");
    QTest::keyClick(window->Host, Qt::Key_Return); // the focus stays in the field
    ASSERT_TRUE(waitUntil([this] { return !window->layer().running(); }));
    EXPECT_EQ(window->Host->text(), "target");
    EXPECT_EQ(names.nameQueries, QStringList{"target"});
    EXPECT_EQ(window->rows().size(), 3);
}

TEST_F(FrmTraceTest, ReportOutlivesTheTraceWindowWithItsLines)
{
    ASSERT_TRUE(trace("target"));
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    QPointer<tools::FrmSaveList> report = window->reportWindow();
    ASSERT_NE(report, nullptr);
    const QStringList lines = report->lines();
    ASSERT_EQ(lines.size(), 13);

    window->close();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(report.isNull()) << "closing the trace window must not take the unsaved report with it";
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->isWindow());
    EXPECT_EQ(report->lines(), lines);

    // Closing the report itself lets it go.
    report->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(report.isNull());
}

TEST_F(FrmTraceTest, HopAndAddressColumnsShowTheirWholeTexts)
{
    // A router, a silent hop, then the longest message that can take a hop's place.
    constexpr std::uint32_t kFar = ipv4(10, 0, 0, 99);
    names.addHost("far", {kFar});
    echo.respond = [](const platform::EchoRequest &r) {
        if (r.ttl == 1)
            return echoReply(kRouter, platform::EchoTtlExpiredTransit);
        if (r.ttl == 2)
            return fakes::FakeEchoService::timedOut();
        return echoReply(kRouter, platform::EchoDestProtocolUnreachable);
    };
    window->Check1->setChecked(false);
    ASSERT_TRUE(trace("far"));
    ASSERT_EQ(window->rows().size(), 3);
    ASSERT_EQ(window->rows()[2].hop, "Destination Protocol Not Reachable");
    // Each cell's width as the list draws it, against the width of its column.
    QTreeWidget *list = window->ListView1;
    QStyleOptionViewItem option;
    option.initFrom(list);
    for (int column : {0, 1}) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QModelIndex cell = list->model()->index(row, column);
            EXPECT_GE(list->header()->sectionSize(column), list->itemDelegate()->sizeHint(option, cell).width())
                << "row " << row << " column " << column << " cuts its text short";
        }
    }
}

TEST_F(FrmTraceTest, ReportListsTheHopsAndSavesToTheChosenFile)
{
    ASSERT_TRUE(trace("target"));
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    tools::FrmSaveList *report = window->reportWindow();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowTitle(), "Trace Route Report");
    const QStringList expected{"Address Traced: target", "", "Total Hops: 3", "",
                               "Hop:  # 01", "\t  IP: 192.168.0.1", "\t  Host: gw.lan",
                               "Hop:  # 02", "\t  IP: Requested Timed Out", "\t  Host: Unable To Resolve",
                               "Hop:  # 03", "\t  IP: 10.0.0.9", "\t  Host: target.lan"};
    EXPECT_EQ(report->lines(), expected);

    // A second report replaces the lines in the same window.
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    EXPECT_EQ(window->reportWindow(), report);
    EXPECT_EQ(report->lines(), expected);

    auto *save = report->findChild<QPushButton *>("Command1");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), "Save To File");
    EXPECT_EQ(report->findChild<QPushButton *>("Command2")->text(), "Close");
    QTest::mouseClick(save, Qt::LeftButton);
    QFileDialog *dialog = report->findChild<QFileDialog *>("CD1");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select the destination file");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*.*)"}));
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_TRUE(dialog->selectedFiles().first().endsWith("/Trace.txt"));

    QTemporaryDir dir;
    const QString path = dir.filePath("route.txt");
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), (expected.join("\r\n") + "\r\n").toLatin1());
}

TEST_F(FrmTraceTest, FailedSaveNamesTheFile)
{
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    tools::FrmSaveList *report = window->reportWindow();
    ASSERT_NE(report, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("no-such-folder/Trace.txt");
    report->saveTo(path);
    auto *box = report->findChild<QMessageBox *>("messageBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(path)) << box->text().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

TEST_F(FrmTraceTest, EnterOnANonInputControlTraces)
{
    window->Check1->setChecked(false);
    window->Host->setText("target");
    ASSERT_TRUE(waitUntil([&] { return window->TraceRT2->isEnabled(); }));
    // The check box and the hop list take no Enter of their own: the default button answers.
    for (QWidget *focus : std::initializer_list<QWidget *>{window->Check1, window->ListView1}) {
        const std::size_t before = echo.requests.size();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !window->layer().running() && echo.requests.size() > before; }))
            << focus->objectName().toStdString();
        EXPECT_EQ(window->rows().size(), 3);
    }
}

TEST_F(FrmTraceTest, DoubleClickingAHopHandsItsAddressToTheScanner)
{
    fakes::FakeSocketService sockets;
    QPointer<tools::FrmPortScanner> scanner;
    int opened = 0;
    window->setPortScannerOpener([&]() -> tools::FrmPortScanner * {
        ++opened;
        if (!scanner)
            scanner = new tools::FrmPortScanner(sockets, names);
        scanner->show();
        return scanner;
    });
    // Nothing to hand over yet.
    QTest::mouseDClick(window->ListView1->viewport(), Qt::LeftButton);
    EXPECT_EQ(opened, 0);

    window->Check1->setChecked(false);
    ASSERT_TRUE(trace("target"));
    // A scan is running in the scanner, with results of its own.
    scanner = new tools::FrmPortScanner(sockets, names);
    scanner->show();
    sockets.respond = [](platform::Endpoint e) {
        return e.port == 1 ? fakes::FakeSocketService::kOpen : fakes::FakeSocketService::kSilent;
    };
    QTest::mouseClick(scanner->cmdScan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return scanner->lstOpenPorts->count() == 1; }));

    QTreeWidgetItem *hop = window->ListView1->topLevelItem(window->ListView1->topLevelItemCount() - 1);
    const QPoint cell = window->ListView1->visualItemRect(hop).center();
    QTest::mouseClick(window->ListView1->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(window->ListView1->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(scanner->txtIP->text(), "10.0.0.9");
    EXPECT_FALSE(scanner->scanning()) << "the hand-over stops the scan and starts none";
    EXPECT_EQ(sockets.openSockets, 0);
    EXPECT_EQ(scanner->lstOpenPorts->count(), 0);
    for (QLabel *label : {scanner->Label2, scanner->Label3, scanner->Label4})
        EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(scanner->isVisible());
    EXPECT_EQ(scanner->focusWidget(), scanner->txtIP);

    // Anywhere in the list with a row selected: below the rows too.
    window->ListView1->setCurrentItem(window->ListView1->topLevelItem(0));
    scanner->txtIP->setText("elsewhere");
    const QPoint below(4, window->ListView1->viewport()->height() - 4);
    ASSERT_EQ(window->ListView1->itemAt(below), nullptr);
    QTest::mouseDClick(window->ListView1->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(scanner->txtIP->text(), window->ListView1->topLevelItem(0)->text(1));
    delete scanner;
}

TEST_F(FrmTraceTest, ASecondStartIsIgnoredAndClosingStopsTheTrace)
{
    echo.holdAnswers = true;
    window->Host->setText("target");
    ASSERT_TRUE(waitUntil([&] { return window->TraceRT2->isEnabled(); }));
    QTest::mouseClick(window->TraceRT2, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return echo.heldCount() == 1; }));
    QTest::mouseClick(window->TraceRT2, Qt::LeftButton);
    QTest::keyClick(window->Host, Qt::Key_Return);
    EXPECT_EQ(names.nameQueries.size(), 1);
    EXPECT_FALSE(window->Command1->isEnabled());

    window->close();
    EXPECT_FALSE(window->layer().running());
    echo.deliverAll();
    QTest::qWait(20);
    EXPECT_EQ(echo.requests.size(), 1u);
    EXPECT_TRUE(window->rows().isEmpty());
    EXPECT_FALSE(window->resolving());
}

} // namespace
