#pragma once

#include "monitor/tools/FrmPing.h"
#include "monitor/tools/FrmPortListen.h"
#include "monitor/tools/FrmPortScanner.h"
#include "monitor/tools/FrmResolve.h"
#include "monitor/tools/FrmTrace.h"
#include "monitor/tools/ToolServices.h"
#include "monitor/tools/frminternetdomain.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace core {
class LinkLabel;
}

namespace tools {

// The tools launcher: one button per network tool; each opens its window once and brings it
// to the front when it is already open.
class frmMain1 : public QWidget {
    Q_OBJECT
public:
    explicit frmMain1(ToolServices services, QWidget *parent = nullptr);

    FrmPing *pingWindow() const { return m_services.windows.ping; }
    FrmTrace *traceWindow() const { return m_services.windows.trace; }
    QWidget *netstatWindow() const { return m_services.windows.netstat; }
    FrmResolve *resolveWindow() const { return m_services.windows.resolve; }
    FrmPortScanner *scannerWindow() const { return m_services.windows.scanner; }
    FrmPortListen *listenerWindow() const { return m_services.windows.listener; }
    frminternetdomain *whoisWindow() const { return m_services.windows.whois; }

    core::LinkLabel *Label1; // the maker's site name, a link
    QLabel *lblHeading;
    QLabel *lblWelcome;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *Command4;
    QPushButton *Command5;
    QPushButton *Command6;
    QPushButton *Command7;

private:
    // Gives `button` the opener of its tool's window; without one (the tool does not exist yet)
    // the button is disabled and its tool tip says so.
    void offer(QPushButton *button, std::function<void()> open);

    ToolServices m_services;
};

} // namespace tools
