#include "monitor/tools/FrmTrace.h"

#include "core/MessageBox.h"
#include "core/SingleWindow.h"
#include "monitor/tools/FrmPortScanner.h"
#include "monitor/tools/FrmSaveList.h"
#include "monitor/tools/ToolWindow.h"
#include "monitor/tools/TraceReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

namespace tools {

namespace {

enum Column { ColHop, ColIp, ColHost };

// A hop's address to look up: a dotted quad or an IPv6 address. The IPv4 broadcast address,
// which cannot be told from an error, is none.
std::optional<platform::IpAddress> parseAddress(const QString &text)
{
    const auto address = platform::IpAddress::fromText(text.trimmed());
    if (address == platform::IpAddress(0xFFFFFFFFu))
        return std::nullopt;
    return address;
}

} // namespace

FrmTrace::FrmTrace(platform::EchoService &echo, platform::NameService &names, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Host(new QLineEdit(this)),
      TraceRT2(new QPushButton(QStringLiteral("Trace Route"), this)),
      Close(new QPushButton(QStringLiteral("Close"), this)),
      Command1(new QPushButton(QStringLiteral("Resolve"), this)),
      Command2(new QPushButton(QStringLiteral("Save To File"), this)),
      Check1(new QCheckBox(QStringLiteral("Resolve Ip To Host When Finished."), this)),
      ListView1(new QTreeWidget(this)),
      IP(new QLabel(this)),
      Label1(new QLabel(this)),
      lblIPHost(new QLabel(QStringLiteral("IP/Host:"), this)),
      lblIP(new QLabel(QStringLiteral("IP:"), this)),
      m_names(names)
{
    setObjectName(QStringLiteral("FrmTrace"));
    setWindowTitle(QStringLiteral("Trace Route"));

    ToolWindow::name(Host, QStringLiteral("Host"), QStringLiteral("IP/Host"));
    ToolWindow::name(TraceRT2, QStringLiteral("TraceRT2"));
    ToolWindow::name(Close, QStringLiteral("Close"));
    ToolWindow::name(Command1, QStringLiteral("Command1"));
    ToolWindow::name(Command2, QStringLiteral("Command2"));
    ToolWindow::name(Check1, QStringLiteral("Check1"));
    ToolWindow::name(ListView1, QStringLiteral("ListView1"), QStringLiteral("Hops"));
    ToolWindow::name(IP, QStringLiteral("IP"));
    ToolWindow::name(Label1, QStringLiteral("Label1"));
    ToolWindow::name(lblIPHost, QStringLiteral("lblIPHost"));
    ToolWindow::name(lblIP, QStringLiteral("lblIP"));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    lblIPHost->setBuddy(Host);

    Host->setAlignment(Qt::AlignCenter);
    ToolWindow::setUpInput(Host, [this] { TraceRT2_Click(); });
    ToolWindow::setDefaultAndCancel(this, TraceRT2);
    Check1->setChecked(true);
    IP->setAlignment(Qt::AlignCenter);
    Label1->setAlignment(Qt::AlignCenter);
    ListView1->setHeaderLabels({QStringLiteral("Hop"), QStringLiteral("IP"), QStringLiteral("Host")});
    ListView1->setRootIsDecorated(false);
    ListView1->setToolTip(QStringLiteral("Double Click To Port Scan Selected IP"));
    ListView1->setMinimumSize(460, 220);
    // Hop and IP follow their texts, so "Requested Timed Out" and the unreachable messages that
    // take a hop's place are never cut short; the host names get the rest.
    QHeaderView *header = ListView1->header();
    header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral(" 255.255.255.255 ")));
    header->setSectionResizeMode(ColHop, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColIp, QHeaderView::ResizeToContents);

    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(lblIPHost);
    top->addWidget(Host, 1);
    top->addWidget(lblIP);
    top->addWidget(IP, 1);
    grid->addLayout(top, 0, 0, 1, 4);
    grid->addWidget(ListView1, 1, 0, 1, 4);
    grid->addWidget(Label1, 2, 0, 1, 4);
    grid->addWidget(Check1, 3, 0, 1, 4);
    grid->addWidget(TraceRT2, 4, 0);
    grid->addWidget(Command1, 4, 1);
    grid->addWidget(Command2, 4, 2);
    grid->addWidget(Close, 4, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    EchoLayer::Reporting reporting;
    reporting.busy = [this](bool running) {
        Command1->setEnabled(!running);
        Command2->setEnabled(!running);
        if (running)
            ListView1->clear();
        else
            traceEnded();
    };
    reporting.message = [this](const QString &text) { core::showMessage(this, text); };
    reporting.destination = [this](const QString &address) { IP->setText(address); };
    reporting.progress = [this](const QString &text) { Label1->setText(text); };
    reporting.addHop = [this](const HopRow &row) {
        ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{row.hop, row.ip, row.host}));
    };
    m_layer = new EchoLayer(EchoLayer::Owner::Trace, echo, names, std::move(reporting), this);

    connect(TraceRT2, &QPushButton::clicked, this, &FrmTrace::TraceRT2_Click);
    connect(Command1, &QPushButton::clicked, this, &FrmTrace::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmTrace::Command2_Click);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    // A double-click anywhere in the list hands the selected hop over, not only one on a row.
    ListView1->viewport()->installEventFilter(this);

    // The trace button is usable exactly while there is a host to trace.
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { TraceRT2->setEnabled(!Host->text().isEmpty()); });
    Timer1.start();
    ToolWindow::moveToTopLeft(this);
}

FrmTrace::~FrmTrace() = default;

FrmSaveList *FrmTrace::reportWindow() const { return m_report; }

QList<HopRow> FrmTrace::rows() const
{
    QList<HopRow> out;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
        out.append({item->text(ColHop), item->text(ColIp), item->text(ColHost)});
    }
    return out;
}

void FrmTrace::TraceRT2_Click()
{
    // One run at a time: a trace or its resolve step in progress wins over a new start. An
    // empty host starts nothing (the button is disabled then; Enter in the field is not).
    if (m_layer->running() || m_resolving)
        return;
    Host->setText(Host->text().trimmed()); // the field shows the name the lookup takes
    m_layer->startTrace(Host->text());
}

void FrmTrace::traceEnded()
{
    // Every trace ends with its resolve step when asked, a trace that listed no hop included
    // (its lookup failed): the progress text then says the step is complete, not what the last
    // run said.
    if (!m_closing && Check1->isChecked())
        Command1_Click();
}

void FrmTrace::Command1_Click()
{
    if (m_layer->running() || m_resolving)
        return;
    m_resolving = true;
    Command2->setEnabled(false);
    QTreeWidgetItem *selected = ListView1->currentItem();
    const int first = selected ? ListView1->indexOfTopLevelItem(selected) : 0;
    resolveRow(first < 0 ? 0 : first, ++m_resolveGeneration);
}

void FrmTrace::resolveRow(int row, quint64 generation)
{
    if (row >= ListView1->topLevelItemCount()) {
        m_resolving = false;
        Label1->setText(QStringLiteral("Resolving IP To Host Is Complete."));
        Command2->setEnabled(true);
        return;
    }
    QTreeWidgetItem *item = ListView1->topLevelItem(row);
    ListView1->setCurrentItem(item);
    Label1->setText(QStringLiteral("Resolving ") + item->text(ColIp) + QStringLiteral(" To Host"));

    const auto address = parseAddress(item->text(ColIp));
    if (!address) {
        item->setText(ColHost, QStringLiteral("Unable To Resolve"));
        resolveRow(row + 1, generation);
        return;
    }
    m_names.lookupAddress(*address, this, [this, row, generation](const platform::HostLookup &found) {
        if (!m_resolving || generation != m_resolveGeneration)
            return;
        QTreeWidgetItem *target = ListView1->topLevelItem(row);
        if (!target)
            return;
        const bool named = found.error == platform::LookupOk && !found.hostName.isEmpty();
        target->setText(ColHost, named ? found.hostName.left(256) : QStringLiteral("Unable To Resolve"));
        resolveRow(row + 1, generation);
    });
}

void FrmTrace::Command2_Click()
{
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    const QStringList lines = traceReportLines(Host->text(), rows());
    FrmSaveList *report = core::showSingle(m_report, [this] {
        return new FrmSaveList(QStringLiteral("Trace Route Report"), QStringLiteral("Trace.txt"), this);
    });
    report->setLines(lines);
}

bool FrmTrace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListView1_DblClick();
    return QWidget::eventFilter(watched, event);
}

void FrmTrace::ListView1_DblClick()
{
    QTreeWidgetItem *selected = ListView1->currentItem();
    if (ListView1->topLevelItemCount() == 0 || !selected || !m_openScanner)
        return;
    FrmPortScanner *scanner = m_openScanner();
    if (!scanner)
        return;
    scanner->cmdStop_Click();
    scanner->cmdClearList_Click();
    scanner->txtIP->setText(selected->text(ColIp));
    scanner->activateWindow();
    scanner->raise();
    scanner->txtIP->setFocus();
}

void FrmTrace::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    m_layer->stop();
    ++m_resolveGeneration;
    m_resolving = false;
    QWidget::closeEvent(event);
}

} // namespace tools
