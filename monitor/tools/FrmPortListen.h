#pragma once

#include "platform/NameService.h"
#include "platform/StreamSocket.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tools {

class BatchedLog;
class SocketComponent;

// The port listener: listens on one local port and logs, with date and time, every connection
// request (dropped at once), every datagram (UDP) and every socket error. It accepts nothing and
// answers nothing. The log shows at most its newest BatchedLog::kMaxLines lines, each of at most
// kLongestLine characters (a longer datagram goes on over several).
class FrmPortListen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongestLine = 256;

    FrmPortListen(platform::StreamSocketService &sockets, platform::NameService &names, QWidget *parent = nullptr);

    const SocketComponent &socket() const { return *ws1; }
    // Shows log entries still waiting for the next turn of the event loop.
    void flushLog();
    // The log's text when listening on `port` (the field's text) could not start.
    static QString startFailure(const platform::Error &failure, const QString &port);

    QLineEdit *port3;
    QRadioButton *optTCP;
    QRadioButton *optUDP;
    QPushButton *cmdConnect;
    QPushButton *cmdDisconnect;
    QPushButton *Close;
    QPlainTextEdit *txtStatus;
    QLabel *Label1;
    QLabel *Label2;

private:
    void cmdConnect_Click();
    void cmdDisconnect_Click();
    void ws1_ConnectionRequest();
    void ws1_DataArrival();
    void ws1_Error(int number, const QString &description);
    void setListening(bool listening);

    SocketComponent *ws1;
    BatchedLog *m_log;
};

} // namespace tools
