#pragma once

#include "platform/EchoService.h"
#include "platform/NameService.h"
#include "platform/StreamSocket.h"
#include "platform/WebOpener.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tools {

class FrmPing;
class FrmPortListen;
class FrmPortScanner;
class FrmResolve;
class FrmTrace;
class frminternetdomain;

// The tool windows now open: one of each per program, whichever launcher opened it. Owned by
// whoever outlives the launchers (the launcher itself is deleted when it closes).
struct ToolWindows {
    QPointer<FrmPing> ping;
    QPointer<FrmTrace> trace;
    QPointer<QWidget> netstat; // the connection table, made by ToolServices::makeNetstat
    QPointer<FrmResolve> resolve;
    QPointer<FrmPortScanner> scanner;
    QPointer<FrmPortListen> listener;
    QPointer<frminternetdomain> whois;
};

// The platform services the network tools need. The monitor's main owns the services and
// hands this to the tools launcher; they must outlive every tool window.
struct ToolServices {
    platform::EchoService &echo;
    platform::NameService &names;
    platform::StreamSocketService &sockets;
    platform::WebOpener &web; // the launcher's site link
    ToolWindows &windows;
    // Makes the connection table window, which lives with the information windows; without it
    // "Load NetStat " opens nothing.
    std::function<QWidget *()> makeNetstat = {};
};

} // namespace tools
