#pragma once

#include "monitor/tools/PortScanSchedule.h"
#include "monitor/tools/SocketComponent.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace tools {

class FrmSaveList;

// The port scanner: finds the open TCP ports of one host in a range by keeping a fixed number of
// connection attempts in flight; each attempt that ends hands its socket the next port. Its
// report goes to a save window of its own ("Port Scanner Report").
class FrmPortScanner : public QWidget {
    Q_OBJECT
public:
    // How long a probe waits for an answer before the port counts as closed (a host that drops
    // probes never answers; the kernel alone would wait about two minutes). Long enough for the
    // slowest paths and one lost SYN, which the kernel sends again after 1 s; short enough that
    // all 65,535 ports of a filtering host take 22 minutes with 99 sockets, not days.
    static constexpr int kConnectTimeoutMs = 2000;
    // A socket that met a shortage of this machine (ports, handles, buffers) waits this long
    // before it tries the port again.
    static constexpr int kShortagePauseMs = 50;

    FrmPortScanner(platform::StreamSocketService &sockets, platform::NameService &names, QWidget *parent = nullptr);
    ~FrmPortScanner() override;

    // Stops a scan in progress (nothing happens without one); also run by the trace window.
    void cmdStop_Click();
    // Empties the result list and the three labels; also run by the trace window.
    void cmdClearList_Click();

    bool scanning() const { return m_schedule.has_value(); }
    void setConnectTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // The report window once "Save To File" has opened it.
    FrmSaveList *reportWindow() const;

    QLineEdit *txtIP;
    QLineEdit *txtLowerBound;
    QLineEdit *txtUpperBound;
    QLineEdit *txtMaxConnections;
    QPushButton *cmdScan;
    QPushButton *cmdStop;
    QPushButton *cmdClearList;
    QPushButton *Command1; // "Save To File"
    QPushButton *Close;
    QListWidget *lstOpenPorts;
    QProgressBar *PB1;
    QLabel *Label1;
    QLineEdit *Portn;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5;
    QLabel *lblTo;
    QTimer timTimer;
    SocketComponent *wskSocket;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cmdScan_Click();
    void Command1_Click();
    void timTimer_Timer();
    void socketConnected(int index);
    void socketError(int index, int number, const QString &description);
    void ScanNextPort(int index);
    void probeNext(int index);
    void endScan(const QString &reason, const QString &endLine);
    void dropSockets();
    void setFieldsEnabled(bool enabled);

    std::optional<PortScanSchedule> m_schedule;
    int m_timeoutMs = kConnectTimeoutMs;
    quint64 m_scan = 0; // steps with every start and end, so a late pause of an old scan does nothing
    int m_notProbed = 0; // ports the last scan gave up on after local shortages
    QPointer<FrmSaveList> m_report;
};

} // namespace tools
