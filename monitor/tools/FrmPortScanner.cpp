#include "monitor/tools/FrmPortScanner.h"

#include "core/MessageBox.h"
#include "core/SingleWindow.h"
#include "monitor/tools/FrmSaveList.h"
#include "monitor/tools/PortScanReport.h"
#include "monitor/tools/ScanRequest.h"
#include "monitor/tools/ToolWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tools {

namespace {

// A borderless, read-only text box that serves as a caption or a value display.
QLineEdit *captionBox(const QString &text, QWidget *parent)
{
    auto *box = new QLineEdit(text, parent);
    box->setFrame(false);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    box->setPalette(p);
    return box;
}

bool isLookupFailure(int number)
{
    return number >= platform::LookupHostNotFound && number <= platform::LookupNoData;
}

} // namespace

FrmPortScanner::FrmPortScanner(platform::StreamSocketService &sockets, platform::NameService &names, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      txtIP(new QLineEdit(QStringLiteral("127.0.0.1"), this)),
      txtLowerBound(new QLineEdit(QStringLiteral("1"), this)),
      txtUpperBound(new QLineEdit(QStringLiteral("65535"), this)),
      txtMaxConnections(new QLineEdit(QStringLiteral("25"), this)),
      cmdScan(new QPushButton(QStringLiteral("Scan"), this)),
      cmdStop(new QPushButton(QStringLiteral("Stop"), this)),
      cmdClearList(new QPushButton(QStringLiteral("Clear List"), this)),
      Command1(new QPushButton(QStringLiteral("Save To File"), this)),
      Close(new QPushButton(QStringLiteral("Close"), this)),
      lstOpenPorts(new QListWidget(this)),
      PB1(new QProgressBar(this)),
      Label1(new QLabel(QStringLiteral("0%"), this)),
      Portn(captionBox(QStringLiteral("0"), this)),
      Label2(new QLabel(this)),
      Label3(new QLabel(this)),
      Label4(new QLabel(this)),
      Text1(captionBox(QStringLiteral("Max Connections:"), this)),
      Text2(captionBox(QStringLiteral("IP Address:"), this)),
      Text3(captionBox(QStringLiteral("Ports to scan:"), this)),
      Text4(captionBox(QStringLiteral("Open Ports:"), this)),
      Text5(captionBox(QStringLiteral("Ports Scanned:"), this)),
      lblTo(new QLabel(QStringLiteral("To"), this)),
      wskSocket(new SocketComponent(sockets, names, this))
{
    setObjectName(QStringLiteral("FrmPortScanner"));
    setWindowTitle(QStringLiteral("Port Scanner"));

    ToolWindow::name(txtIP, QStringLiteral("txtIP"), QStringLiteral("IP Address"));
    ToolWindow::name(txtLowerBound, QStringLiteral("txtLowerBound"), QStringLiteral("First port to scan"));
    ToolWindow::name(txtUpperBound, QStringLiteral("txtUpperBound"), QStringLiteral("Last port to scan"));
    ToolWindow::name(txtMaxConnections, QStringLiteral("txtMaxConnections"), QStringLiteral("Max Connections"));
    ToolWindow::name(cmdScan, QStringLiteral("cmdScan"));
    ToolWindow::name(cmdStop, QStringLiteral("cmdStop"));
    ToolWindow::name(cmdClearList, QStringLiteral("cmdClearList"));
    ToolWindow::name(Command1, QStringLiteral("Command1"));
    ToolWindow::name(Close, QStringLiteral("Close"));
    ToolWindow::name(lstOpenPorts, QStringLiteral("lstOpenPorts"), QStringLiteral("Open Ports"));
    ToolWindow::name(PB1, QStringLiteral("PB1"), QStringLiteral("Scan progress"));
    ToolWindow::name(Label1, QStringLiteral("Label1"));
    ToolWindow::name(Portn, QStringLiteral("Portn"));
    ToolWindow::name(Label2, QStringLiteral("Label2"));
    ToolWindow::name(Label3, QStringLiteral("Label3"));
    ToolWindow::name(Label4, QStringLiteral("Label4"));
    ToolWindow::name(Text1, QStringLiteral("Text1"));
    ToolWindow::name(Text2, QStringLiteral("Text2"));
    ToolWindow::name(Text3, QStringLiteral("Text3"));
    ToolWindow::name(Text4, QStringLiteral("Text4"));
    ToolWindow::name(Text5, QStringLiteral("Text5"));
    ToolWindow::name(lblTo, QStringLiteral("lblTo"));
    wskSocket->setObjectName(QStringLiteral("wskSocket"));
    timTimer.setObjectName(QStringLiteral("timTimer"));

    for (QLineEdit *field : {txtIP, txtLowerBound, txtUpperBound, txtMaxConnections}) {
        field->setAlignment(Qt::AlignCenter);
        ToolWindow::setUpInput(field, [this] { cmdScan_Click(); });
    }
    txtLowerBound->setMaxLength(5);
    txtUpperBound->setMaxLength(5);
    txtMaxConnections->setMaxLength(2);
    for (QLineEdit *box : {Portn, Text1, Text2, Text3, Text4, Text5})
        box->setAlignment(box == Portn ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *label : {Label1, Label2, Label3, Label4})
        label->setAlignment(Qt::AlignCenter);
    lstOpenPorts->setSortingEnabled(true);
    cmdStop->setEnabled(false);
    Command1->setEnabled(false);
    PB1->setTextVisible(false);
    PB1->setRange(1, 65535);
    PB1->setValue(1);
    ToolWindow::setDefaultAndCancel(this, cmdScan, cmdStop);

    // Fields on the left, the list with the buttons beside it, the progress and the times below.
    auto *fields = new QGridLayout;
    fields->addWidget(Text2, 0, 0);
    fields->addWidget(txtIP, 0, 1, 1, 3);
    auto *bounds = new QHBoxLayout;
    bounds->addWidget(txtLowerBound);
    bounds->addWidget(lblTo);
    bounds->addWidget(txtUpperBound);
    bounds->addStretch(1);
    fields->addWidget(Text3, 1, 0);
    fields->addLayout(bounds, 1, 1, 1, 3);
    fields->addWidget(Text1, 2, 0);
    fields->addWidget(txtMaxConnections, 2, 1, Qt::AlignLeft);
    fields->addWidget(Text5, 3, 0);
    fields->addWidget(Portn, 3, 1, Qt::AlignLeft);
    fields->addWidget(Text4, 4, 0, Qt::AlignTop);
    fields->addWidget(lstOpenPorts, 4, 1, 1, 3);
    for (QLineEdit *box : {txtLowerBound, txtUpperBound, txtMaxConnections, Portn})
        box->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    lstOpenPorts->setMinimumSize(fontMetrics().horizontalAdvance(QStringLiteral("Port: 000000")) + 40, 150);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdScan, cmdStop, cmdClearList, Command1})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(Close);

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);

    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(PB1);
    column->addWidget(Label1);
    for (QLabel *label : {Label2, Label3, Label4}) {
        label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Scan Finished at 00/00/0000 00:00:00 PM")));
        column->addWidget(label);
    }
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdScan, &QPushButton::clicked, this, &FrmPortScanner::cmdScan_Click);
    connect(cmdStop, &QPushButton::clicked, this, &FrmPortScanner::cmdStop_Click);
    connect(cmdClearList, &QPushButton::clicked, this, &FrmPortScanner::cmdClearList_Click);
    connect(Command1, &QPushButton::clicked, this, &FrmPortScanner::Command1_Click);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    connect(wskSocket, &SocketComponent::connected, this, &FrmPortScanner::socketConnected);
    connect(wskSocket, &SocketComponent::error, this, &FrmPortScanner::socketError);
    timTimer.setInterval(100);
    connect(&timTimer, &QTimer::timeout, this, &FrmPortScanner::timTimer_Timer);
    ToolWindow::moveToTopLeft(this);
}

FrmPortScanner::~FrmPortScanner() = default;

FrmSaveList *FrmPortScanner::reportWindow() const { return m_report; }

void FrmPortScanner::setFieldsEnabled(bool enabled)
{
    for (QLineEdit *field : {txtIP, txtLowerBound, txtUpperBound, txtMaxConnections})
        field->setEnabled(enabled);
}

void FrmPortScanner::cmdScan_Click()
{
    // Enter in a field reaches here during a scan too: the scan in progress wins.
    if (scanning())
        return;
    const auto read = readScanRequest(txtIP->text(), txtLowerBound->text(), txtUpperBound->text(),
                                      txtMaxConnections->text());
    if (const auto *bad = std::get_if<ScanInputError>(&read)) {
        core::showMessage(this, bad->message, QMessageBox::Critical);
        if (auto *field = findChild<QLineEdit *>(bad->field)) {
            field->setFocus();
            field->selectAll();
        }
        return;
    }
    const ScanRequest request = std::get<ScanRequest>(read);

    Command1->setEnabled(false);
    cmdClearList->setEnabled(false);
    setFieldsEnabled(false);
    Label4->clear();
    Label2->setText(QStringLiteral("Scan Started at ") + ToolWindow::now());
    m_notProbed = 0;
    Label3->clear();
    lstOpenPorts->clear();
    // A bar with no span would turn into a busy indicator: one port fills it.
    PB1->setRange(request.lower == request.upper ? request.lower - 1 : request.lower, request.upper);
    PB1->setValue(request.lower);

    ++m_scan;
    m_schedule.emplace(request.lower, request.upper);
    wskSocket->ForgetHosts(); // each scan looks its host name up once, afresh
    // Never more sockets than ports: a short range starts fewer.
    const int count = std::min(request.sockets, request.upper - request.lower + 1);
    for (int i = 1; i <= count; ++i) {
        wskSocket->Load(i);
        wskSocket->setTimeout(i, m_timeoutMs);
        const int port = *m_schedule->take();
        wskSocket->Connect(i, request.host, port);
    }
    timTimer.start();
    cmdStop->setEnabled(true);
    cmdScan->setEnabled(false);
}

void FrmPortScanner::socketConnected(int index)
{
    if (!scanning() || index == 0)
        return;
    lstOpenPorts->addItem(QStringLiteral("Port: %1").arg(wskSocket->RemotePort(index), 5, 10, QLatin1Char('0')));
    ScanNextPort(index);
}

void FrmPortScanner::socketError(int index, int number, const QString &description)
{
    if (!scanning() || index == 0)
        return;
    if (isLookupFailure(number)) {
        // Every socket waits on the same answer: one message, and the scan is over.
        const QString host = wskSocket->RemoteHost(index);
        endScan(QStringLiteral("Unable To Resolve Host"), QStringLiteral("Scan Stopped at ") + ToolWindow::now());
        core::showMessage(this,
                          QStringLiteral("Unable To Resolve Host %1: %2 (error %3)").arg(host, description).arg(number),
                          QMessageBox::Critical);
        return;
    }
    if (platform::isLocalShortage(number)) {
        // Says nothing about the port: try it again after a pause, so the shortage can pass.
        const int port = wskSocket->RemotePort(index);
        wskSocket->Close(index);
        m_schedule->giveBack(port);
        QTimer::singleShot(kShortagePauseMs, this, [this, index, scan = m_scan] {
            if (scanning() && scan == m_scan)
                probeNext(index);
        });
        return;
    }
    ScanNextPort(index);
}

void FrmPortScanner::ScanNextPort(int index)
{
    wskSocket->Close(index);
    m_schedule->finish();
    probeNext(index);
}

void FrmPortScanner::probeNext(int index)
{
    if (const auto port = m_schedule->take()) {
        wskSocket->Connect(index, std::nullopt, *port);
        return;
    }
    wskSocket->Unload(index);
    // Finished exactly once: when the last attempt in flight has ended.
    if (m_schedule->finished())
        endScan(QStringLiteral("Scan Finished!"), QStringLiteral("Scan Finished at ") + ToolWindow::now());
}

void FrmPortScanner::timTimer_Timer()
{
    if (!scanning())
        return;
    const int lower = m_schedule->lower();
    const int upper = m_schedule->upper();
    const int current = m_schedule->currentPort();
    Portn->setText(QLatin1Char(' ') + QString::number(current));
    PB1->setValue(current); // beyond the upper bound: ignored
    if (upper != lower) { // no share of an empty span: the per cent keeps its text
        // Once every port is out the counter stands one past the range: that is 100 %.
        const int percent = int((std::min(current, upper) - lower) * 100.0 / (upper - lower));
        Label1->setText(QString::number(percent) + QStringLiteral(" %"));
    }
    setWindowTitle(Label1->text() + QStringLiteral(" Port Scanner"));
}


void FrmPortScanner::dropSockets()
{
    timTimer.stop();
    for (int index : wskSocket->Indices())
        if (index != 0)
            wskSocket->Unload(index);
    m_schedule.reset();
    ++m_scan;
}

void FrmPortScanner::endScan(const QString &reason, const QString &endLine)
{
    const int lower = m_schedule->lower();
    m_notProbed = m_schedule->notProbed();
    dropSockets();
    cmdScan->setEnabled(true);
    cmdStop->setEnabled(false);
    Command1->setEnabled(true);
    cmdClearList->setEnabled(true);
    // Ports given up after local shortages are neither open nor closed: the end line says so.
    Label4->setText(m_notProbed > 0 ? reason + QLatin1Char(' ') + notProbedText(m_notProbed) : reason);
    Label1->setText(QStringLiteral("0%"));
    Portn->setText(QStringLiteral("0"));
    PB1->setValue(lower);
    Label3->setText(endLine);
    setWindowTitle(QStringLiteral("Port Scanner"));
    setFieldsEnabled(true);
}

void FrmPortScanner::cmdStop_Click()
{
    if (!scanning())
        return;
    endScan(QStringLiteral("Scan Stopped By User!"), QStringLiteral("Scan Stopped at ") + ToolWindow::now());
}

void FrmPortScanner::cmdClearList_Click()
{
    m_notProbed = 0;
    lstOpenPorts->clear();
    Label2->clear();
    Label3->clear();
    Label4->clear();
    Command1->setEnabled(false);
}

void FrmPortScanner::Command1_Click()
{
    QStringList open;
    for (int i = 0; i < lstOpenPorts->count(); ++i) {
        lstOpenPorts->setCurrentRow(i);
        open << lstOpenPorts->item(i)->text();
    }
    const QStringList lines = portScanReportLines(txtIP->text(), Label2->text(), Label3->text(),
                                                  txtLowerBound->text(), txtUpperBound->text(), open, m_notProbed);
    // A window of its own: it keeps its lines when the scanner closes.
    const bool fresh = !m_report;
    FrmSaveList *report = core::showSingle(m_report, [] {
        auto *w = new FrmSaveList(QStringLiteral("Port Scanner Report"), QStringLiteral("Scanned.txt"));
        w->setObjectName(QStringLiteral("FrmReport"));
        return w;
    });
    if (fresh)
        report->move(frameGeometry().center() - report->rect().center());
    report->setDefaultFileName(QStringLiteral("Scanned_") + txtIP->text() + QStringLiteral(".txt"));
    report->setLines(lines);
}

void FrmPortScanner::closeEvent(QCloseEvent *event)
{
    if (scanning())
        dropSockets();
    QWidget::closeEvent(event);
}

} // namespace tools
