#include "monitor/tools/frmMain1.h"
#include "core/Twips.h"

#include "core/LinkLabel.h"
#include "core/OpenWebAddress.h"
#include "core/SingleWindow.h"
#include "core/SiteInfo.h"
#include "monitor/tools/FrmPing.h"
#include "monitor/tools/FrmResolve.h"
#include "monitor/tools/FrmTrace.h"
#include "monitor/tools/ToolWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tools {

namespace {

FrmPortScanner *openScanner(const ToolServices &services)
{
    return core::showSingle(services.windows.scanner,
                            [&services] { return new FrmPortScanner(services.sockets, services.names); });
}

} // namespace

frmMain1::frmMain1(ToolServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Label1(new core::LinkLabel(QStringLiteral("Label1"), SiteInfo::name, this)),
      lblHeading(new QLabel(QStringLiteral("Basic Internet Tools"), this)),
      lblWelcome(new QLabel(QStringLiteral("Welcome to Corvane Internet Tools"), this)),
      Command1(new QPushButton(QStringLiteral("Internet Domain Name Lookup"), this)),
      Command2(new QPushButton(QStringLiteral("Ping IP Address"), this)),
      Command3(new QPushButton(QStringLiteral("Port Listener"), this)),
      Command4(new QPushButton(QStringLiteral("Trace Route"), this)),
      Command5(new QPushButton(QStringLiteral("Port Scanner"), this)),
      Command6(new QPushButton(QStringLiteral("Load NetStat "), this)),
      Command7(new QPushButton(QStringLiteral("Resolve IP or Hostname"), this)),
      m_services(services)
{
    setObjectName(QStringLiteral("frmMain1"));
    setWindowTitle(QStringLiteral("Basic Internet Tools"));
    setFixedSize(core::twips(7965), core::twips(3570));

    ToolWindow::name(lblHeading, QStringLiteral("lblHeading"));
    ToolWindow::name(lblWelcome, QStringLiteral("lblWelcome"));
    const QList<QPushButton *> buttons{Command1, Command2, Command3, Command4, Command5, Command6, Command7};
    for (int i = 0; i < buttons.size(); ++i)
        ToolWindow::name(buttons[i], QStringLiteral("Command%1").arg(i + 1));

    connect(Label1, &core::LinkLabel::clicked, this,
            [this] { OpenWebAddress(this, SiteInfo::address, m_services.web); });
    QFont heading = lblHeading->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    lblHeading->setFont(heading);

    auto *column = new QVBoxLayout(this);
    column->addWidget(Label1, 0, Qt::AlignRight);
    column->addWidget(lblHeading, 0, Qt::AlignCenter);
    column->addWidget(lblWelcome, 0, Qt::AlignCenter);
    auto *grid = new QGridLayout;
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], i / 3, i % 3);
    // The buttons sit in the middle of the room the texts leave, not against them.
    column->addStretch(1);
    column->addLayout(grid);
    column->addStretch(1);

    // One line per tool: the button and what opens its window (none: disabled, with a tip).
    offer(Command1, [this] {
        core::showSingle(m_services.windows.whois,
                         [this] { return new frminternetdomain(m_services.sockets, m_services.names); });
    });
    offer(Command2, [this] {
        core::showSingle(m_services.windows.ping, [this] { return new FrmPing(m_services.echo, m_services.names); });
    });
    offer(Command3, [this] {
        core::showSingle(m_services.windows.listener,
                         [this] { return new FrmPortListen(m_services.sockets, m_services.names); });
    });
    offer(Command4, [this] {
        core::showSingle(m_services.windows.trace, [this] {
            auto *trace = new FrmTrace(m_services.echo, m_services.names);
            // The hop hand-over opens the one scanner of this program; the trace window may
            // outlive the launcher, so it keeps the services, not the launcher.
            trace->setPortScannerOpener([services = m_services] { return openScanner(services); });
            return trace;
        });
    });
    offer(Command5, [this] { openScanner(m_services); });
    offer(Command6, m_services.makeNetstat ? std::function<void()>([this] {
        core::showSingle(m_services.windows.netstat, m_services.makeNetstat);
    }) : std::function<void()>());
    offer(Command7, [this] {
        core::showSingle(m_services.windows.resolve, [this] { return new FrmResolve(m_services.names); });
    });

    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void frmMain1::offer(QPushButton *button, std::function<void()> open)
{
    button->setEnabled(bool(open));
    if (!open) {
        button->setToolTip(QStringLiteral("This tool is not available yet."));
        return;
    }
    connect(button, &QPushButton::clicked, this, std::move(open));
}

} // namespace tools
