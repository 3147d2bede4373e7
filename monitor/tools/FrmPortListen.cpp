#include "monitor/tools/FrmPortListen.h"

#include "core/MessageBox.h"
#include "monitor/tools/BatchedLog.h"
#include "monitor/tools/ChunkDecoder.h"
#include "monitor/tools/LineBreaks.h"
#include "monitor/tools/LongLines.h"
#include "monitor/tools/SafeText.h"
#include "monitor/tools/SocketComponent.h"
#include "monitor/tools/ToolWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace tools {

namespace {

constexpr int kSocket = 0; // the window's one socket element

// The port field as a port: a whole number 1-65535 written in decimal digits, nothing else.
std::optional<int> portNumber(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int port = digits.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

FrmPortListen::FrmPortListen(platform::StreamSocketService &sockets, platform::NameService &names, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      port3(new QLineEdit(QStringLiteral("139"), this)),
      optTCP(new QRadioButton(QStringLiteral("TCP/IP"), this)),
      optUDP(new QRadioButton(QStringLiteral("UDP"), this)),
      cmdConnect(new QPushButton(QStringLiteral("Listen"), this)),
      cmdDisconnect(new QPushButton(QStringLiteral("Stop"), this)),
      Close(new QPushButton(QStringLiteral("Close"), this)),
      txtStatus(new QPlainTextEdit(this)),
      Label1(new QLabel(QStringLiteral("Port:"), this)),
      Label2(new QLabel(QStringLiteral("Protocol:"), this)),
      ws1(new SocketComponent(sockets, names, this)),
      m_log(new BatchedLog(txtStatus))
{
    setObjectName(QStringLiteral("FrmPortListen"));
    setWindowTitle(QStringLiteral("Port Listener"));
    ws1->setObjectName(QStringLiteral("ws1"));

    ToolWindow::name(port3, QStringLiteral("port3"), QStringLiteral("Port"));
    ToolWindow::name(optTCP, QStringLiteral("optTCP"));
    ToolWindow::name(optUDP, QStringLiteral("optUDP"));
    ToolWindow::name(cmdConnect, QStringLiteral("cmdConnect"));
    ToolWindow::name(cmdDisconnect, QStringLiteral("cmdDisconnect"));
    ToolWindow::name(Close, QStringLiteral("Close"));
    ToolWindow::name(txtStatus, QStringLiteral("txtStatus"), QStringLiteral("Listener log"));
    ToolWindow::name(Label1, QStringLiteral("Label1"));
    ToolWindow::name(Label2, QStringLiteral("Label2"));
    Label1->setBuddy(port3);

    port3->setMaxLength(5);
    port3->setMaximumWidth(70);
    ToolWindow::setUpInput(port3, [this] {
        if (cmdConnect->isEnabled())
            cmdConnect_Click();
    });
    optTCP->setChecked(true);
    cmdDisconnect->setEnabled(false);
    txtStatus->setReadOnly(true);
    txtStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = txtStatus->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    txtStatus->setPalette(colours);
    txtStatus->setMinimumSize(440, 220);

    auto *grid = new QGridLayout(this);
    auto *protocols = new QHBoxLayout;
    protocols->addWidget(optTCP);
    protocols->addWidget(optUDP);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(port3, 0, 1);
    grid->addWidget(Label2, 0, 2);
    grid->addLayout(protocols, 0, 3);
    grid->setColumnStretch(4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdDisconnect);
    buttons->addWidget(Close);
    grid->addLayout(buttons, 0, 5);
    grid->addWidget(txtStatus, 1, 0, 1, 6);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    ToolWindow::setDefaultAndCancel(this, cmdConnect);
    connect(cmdConnect, &QPushButton::clicked, this, &FrmPortListen::cmdConnect_Click);
    connect(cmdDisconnect, &QPushButton::clicked, this, &FrmPortListen::cmdDisconnect_Click);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    connect(ws1, &SocketComponent::connectionRequest, this, [this] { ws1_ConnectionRequest(); });
    connect(ws1, &SocketComponent::dataArrival, this, [this] { ws1_DataArrival(); });
    connect(ws1, &SocketComponent::error, this,
            [this](int, int number, const QString &description) { ws1_Error(number, description); });
    ToolWindow::moveToTopLeft(this);
}

void FrmPortListen::flushLog() { m_log->flush(); }

void FrmPortListen::setListening(bool listening)
{
    cmdConnect->setEnabled(!listening);
    port3->setEnabled(!listening);
    cmdDisconnect->setEnabled(listening);
}

void FrmPortListen::cmdConnect_Click()
{
    if (port3->text().isEmpty()) {
        core::showMessage(this, QStringLiteral("Please Enter A Port Number"), QMessageBox::Critical);
        return;
    }
    setListening(true);
    m_log->setText(QString());
    ws1->setProtocol(kSocket, optUDP->isChecked() ? 1 : 0);
    ws1->Close(kSocket);

    const std::optional<int> port = portNumber(port3->text());
    platform::Status listening = platform::Error{
        platform::SocketInvalidArgument,
        QStringLiteral("Invalid argument: the port must be a whole number from 1 to 65535")};
    if (port) {
        ws1->setLocalPort(kSocket, *port);
        listening = ws1->Listen(kSocket);
    }
    if (listening)
        return;
    ws1->Close(kSocket);
    m_log->setText(startFailure(listening.error(), port3->text()));
    setListening(false);
}

QString FrmPortListen::startFailure(const platform::Error &failure, const QString &port)
{
    if (failure.code == platform::SocketAddressInUse)
        return QStringLiteral("The port ") + port + QStringLiteral(" is already open.");
    // The socket layer's description says all, a port a normal user may not take included.
    return QStringLiteral("Error: ") + QString::number(failure.code) + QStringLiteral("\r\n   ") + failure.message;
}

void FrmPortListen::cmdDisconnect_Click()
{
    ws1->Close(kSocket);
    setListening(false);
}

void FrmPortListen::ws1_ConnectionRequest()
{
    // Not accepted: the component drops the request and goes on listening.
    m_log->append(QStringLiteral("\r\nConnection - ") + ToolWindow::now());
}

void FrmPortListen::ws1_DataArrival()
{
    // One datagram per event: each is decoded on its own, as senders differ.
    ChunkDecoder decoder;
    QString text = decoder.decode(ws1->GetData(kSocket));
    text += decoder.finish();
    // A datagram of up to 64 KB without a break would be one line the log lays out whole.
    LongLines lines(kLongestLine - 3); // the first line starts with " - "
    m_log->append(QStringLiteral("\r\n - ") + lines.split(LineBreaks::normalised(SafeText::printable(text)))
                  + QStringLiteral(" - ") + ToolWindow::now());
}

void FrmPortListen::ws1_Error(int number, const QString &description)
{
    m_log->append(QStringLiteral("\r\nWinsock Error: ") + QString::number(number) + QStringLiteral("\r\n   ")
                  + description + QStringLiteral(" - ") + ToolWindow::now());
}

} // namespace tools
