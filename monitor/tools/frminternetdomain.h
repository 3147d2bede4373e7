#pragma once

#include "monitor/tools/ChunkDecoder.h"
#include "monitor/tools/LineBreaks.h"
#include "monitor/tools/LongLines.h"
#include "monitor/tools/TextFeed.h"
#include "monitor/tools/WhoisServers.h"
#include "platform/NameService.h"
#include "platform/StreamSocket.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tools {

class SocketComponent;

// The domain lookup: asks a whois server about a name (the name and CR LF over TCP port 43) and
// shows the server's text, control and format characters as ".". A name outside ASCII goes out
// in its ASCII-compatible (IDNA) form; the server's address is looked up for every query. A
// query that cannot connect, gets nothing for kSilenceMs or runs longer than kQueryLimitMs in all
// ends with one line naming the server and the reason; an answer longer than kMaxAnswerBytes is
// cut. The answer goes into the box a slice per turn of the event loop, so a long one never holds
// the window.
class frminternetdomain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSilenceMs = 15000;
    static constexpr int kQueryLimitMs = 120000; // ample for any registry; a trickle ends here
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
    // Characters shown on one line; longer ones go on: a whois line is rarely a hundred, and a
    // line of thousands costs the box a long layout.
    static constexpr int kLongestLine = 256;

    frminternetdomain(platform::StreamSocketService &sockets, platform::NameService &names,
                      WhoisServers servers = {}, QWidget *parent = nullptr);

    // True from the lookup click until the answer has ended or failed and all of it is shown.
    bool querying() const { return m_querying || !m_shown.idle(); }
    void setSilenceMs(int milliseconds) { Silence.setInterval(milliseconds); }
    void setQueryLimitMs(int milliseconds) { QueryLimit.setInterval(milliseconds); }

    QLabel *Label1;
    QLineEdit *txtSearch;
    QPushButton *Command4;
    QPlainTextEdit *txtResponse;
    QTimer Silence;    // ends a query whose server stays silent
    QTimer QueryLimit; // ends a query that runs too long in all

private:
    void Command4_Click();
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void Winsock1_Error(int number, const QString &description);
    void Winsock1_PeerClosed();
    void Silence_Timer();
    void QueryLimit_Timer();
    // Queues text for the end of the box.
    void appendResponse(const QString &text);
    // Ends the query: closes the connection, restores the pointer, adds `line` on a line of its own.
    void endQuery(const QString &line = {});
    void restorePointer();

    SocketComponent *Winsock1;
    WhoisServers m_servers;
    WhoisServer m_server;      // of the query running
    QString m_query;           // the name asked for
    bool m_querying = false;   // the query's connection is in use
    bool m_connected = false;  // the query's connection was made
    qint64 m_received = 0;     // bytes of this answer
    LongLines m_longLines{kLongestLine};
    bool m_atLineStart = true; // the box, with what waits for it, ends at a line's start
    TextFeed m_shown;
    ChunkDecoder m_decoder;
    LineBreaks m_breaks;
};

} // namespace tools
