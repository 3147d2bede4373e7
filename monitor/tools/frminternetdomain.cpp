#include "monitor/tools/frminternetdomain.h"

#include "core/MessageBox.h"
#include "monitor/tools/SafeText.h"
#include "monitor/tools/SocketComponent.h"
#include "monitor/tools/ToolWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace tools {

namespace {

constexpr int kSocket = 0; // the window's one socket element

QString reason(int number, const QString &description)
{
    return description + QStringLiteral(" (error ") + QString::number(number) + QStringLiteral(").");
}

// The name as whois clients send it: as typed when it is ASCII, else its ASCII-compatible (IDNA)
// form. Empty when it has none.
QString queryName(const QString &typed)
{
    for (QChar c : typed)
        if (c.unicode() > 0x7F)
            return QUrl::toAce(typed);
    return typed;
}

QString seconds(int milliseconds) { return QString::number(milliseconds / 1000.0); }

} // namespace

frminternetdomain::frminternetdomain(platform::StreamSocketService &sockets, platform::NameService &names,
                                     WhoisServers servers, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(QStringLiteral("www."), this)),
      txtSearch(new QLineEdit(this)),
      Command4(new QPushButton(QStringLiteral("lookup"), this)),
      txtResponse(new QPlainTextEdit(this)),
      Winsock1(new SocketComponent(sockets, names, this)),
      m_servers(std::move(servers)),
      m_shown([this](const QString &text) {
          // At the end through a cursor of our own: whatever the user is editing or selecting stays.
          QTextCursor end(txtResponse->document());
          end.movePosition(QTextCursor::End);
          end.insertText(text);
      })
{
    setObjectName(QStringLiteral("frminternetdomain"));
    setWindowTitle(QStringLiteral("Internet Domain Name Lookup"));
    Winsock1->setObjectName(QStringLiteral("Winsock1"));
    Silence.setObjectName(QStringLiteral("Silence"));
    QueryLimit.setObjectName(QStringLiteral("QueryLimit"));

    ToolWindow::name(Label1, QStringLiteral("Label1"));
    ToolWindow::name(txtSearch, QStringLiteral("txtSearch"), QStringLiteral("Domain name"));
    ToolWindow::name(Command4, QStringLiteral("Command4"));
    ToolWindow::name(txtResponse, QStringLiteral("txtResponse"), QStringLiteral("Whois answer"));
    Label1->setBuddy(txtSearch);

    ToolWindow::setUpInput(txtSearch, [this] { Command4_Click(); });
    txtResponse->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtResponse->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtResponse->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = txtResponse->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    txtResponse->setPalette(colours);
    txtResponse->setMinimumSize(560, 360);
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    txtResponse->setFont(fixed); // whois answers line up in columns

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtSearch, 0, 1);
    grid->addWidget(Command4, 0, 2);
    grid->addWidget(txtResponse, 1, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    Silence.setSingleShot(true);
    Silence.setInterval(kSilenceMs);
    connect(&Silence, &QTimer::timeout, this, &frminternetdomain::Silence_Timer);
    QueryLimit.setSingleShot(true);
    QueryLimit.setInterval(kQueryLimitMs);
    connect(&QueryLimit, &QTimer::timeout, this, &frminternetdomain::QueryLimit_Timer);
    connect(Command4, &QPushButton::clicked, this, &frminternetdomain::Command4_Click);
    connect(Winsock1, &SocketComponent::connected, this, [this] { Winsock1_Connect(); });
    connect(Winsock1, &SocketComponent::dataArrival, this, [this] { Winsock1_DataArrival(); });
    connect(Winsock1, &SocketComponent::peerClosed, this, [this] { Winsock1_PeerClosed(); });
    connect(Winsock1, &SocketComponent::error, this,
            [this](int, int number, const QString &description) { Winsock1_Error(number, description); });
    ToolWindow::moveToTopLeft(this);
}

void frminternetdomain::Command4_Click()
{
    if (txtSearch->text().isEmpty()) {
        core::showMessage(this, QStringLiteral("Please Enter A Domain"), QMessageBox::Critical);
        return;
    }
    const QString name = queryName(txtSearch->text());
    if (name.isEmpty()) {
        core::showMessage(this,
                          QStringLiteral("\"%1\" is not a domain name that can be looked up: it has no "
                                         "ASCII-compatible (IDNA) form.")
                              .arg(SafeText::printable(txtSearch->text())),
                          QMessageBox::Critical);
        return;
    }
    setCursor(Qt::WaitCursor);
    m_shown.clear(); // what a previous answer had still to show
    txtResponse->clear();
    m_atLineStart = true;
    Winsock1->Close(kSocket); // a query still running ends here, silently
    Winsock1->setLocalPort(kSocket, 0);
    m_server = m_servers.serverFor(txtSearch->text());
    m_decoder = {};
    m_breaks = {};
    m_longLines = LongLines(kLongestLine);
    m_received = 0;
    m_query = name;
    m_connected = false;
    m_querying = true;
    Winsock1->ForgetHosts(); // the server's address is looked up afresh for every query
    Winsock1->setTimeout(kSocket, Silence.interval());
    Silence.start();
    QueryLimit.start();
    const platform::Status connecting = Winsock1->Connect(kSocket, m_server.host, m_server.port);
    if (!connecting)
        Winsock1_Error(connecting.error().code, connecting.error().message);
}

void frminternetdomain::Winsock1_Connect()
{
    m_connected = true;
    Silence.start();
    // Exactly the name as it stood when the query started (it chose the server), in its ASCII
    // form, and CR LF.
    const platform::Status sent = Winsock1->SendData(kSocket, m_query + QStringLiteral("\r\n"));
    if (!sent)
        Winsock1_Error(sent.error().code, sent.error().message);
}

void frminternetdomain::Winsock1_DataArrival()
{
    if (!m_querying) {
        Winsock1->GetData(kSocket);
        return;
    }
    QByteArray bytes = Winsock1->GetData(kSocket);
    const bool cut = m_received + bytes.size() > kMaxAnswerBytes;
    if (cut)
        bytes.truncate(kMaxAnswerBytes - m_received);
    m_received += bytes.size();
    appendResponse(m_breaks.convert(m_decoder.decode(bytes)));
    restorePointer();
    if (cut)
        endQuery(QStringLiteral("The answer was cut at 1 MB; the connection to ") + m_server.host
                 + QStringLiteral(" was closed."));
    else
        Silence.start();
}

void frminternetdomain::Winsock1_PeerClosed()
{
    if (!m_querying)
        return;
    endQuery(m_received == 0 ? m_server.host + QStringLiteral(" closed the connection without an answer.") : QString());
}

void frminternetdomain::Winsock1_Error(int number, const QString &description)
{
    if (!m_querying)
        return;
    endQuery((m_connected ? QStringLiteral("The connection to ") + m_server.host
                                                        + QStringLiteral(" broke: ")
                                                  : QStringLiteral("Could not connect to ") + m_server.host
                                                        + QStringLiteral(" port ") + QString::number(m_server.port)
                                                        + QStringLiteral(": "))
             + reason(number, description));
}

void frminternetdomain::Silence_Timer()
{
    if (!m_querying)
        return;
    const QString wait = seconds(Silence.interval());
    endQuery(m_received == 0 ? QStringLiteral("No answer from ") + m_server.host + QStringLiteral(" within ")
                                   + wait + QStringLiteral(" seconds.")
                             : m_server.host + QStringLiteral(" sent nothing more for ") + wait
                                   + QStringLiteral(" seconds; the connection was closed."));
}

void frminternetdomain::QueryLimit_Timer()
{
    if (!m_querying)
        return;
    endQuery(QStringLiteral("The answer from ") + m_server.host + QStringLiteral(" took longer than ")
             + seconds(QueryLimit.interval()) + QStringLiteral(" seconds; the connection was closed."));
}

void frminternetdomain::appendResponse(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString shown = m_longLines.split(SafeText::printable(text));
    m_atLineStart = shown.endsWith(QLatin1Char('\n'));
    m_shown.append(shown);
}

void frminternetdomain::endQuery(const QString &line)
{
    Silence.stop();
    QueryLimit.stop();
    Winsock1->Close(kSocket);
    QString rest = m_decoder.finish();
    rest = m_breaks.convert(rest);
    rest += m_breaks.finish();
    appendResponse(rest);
    if (!line.isEmpty())
        appendResponse((m_atLineStart ? QString() : QStringLiteral("\n")) + line);
    m_querying = false;
    restorePointer();
}

void frminternetdomain::restorePointer() { unsetCursor(); }

} // namespace tools
