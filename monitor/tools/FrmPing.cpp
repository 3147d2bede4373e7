#include "monitor/tools/FrmPing.h"

#include "core/MessageBox.h"
#include "monitor/tools/ToolWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <optional>

namespace tools {

namespace {

// A plain decimal number ("32", "32.5"), the same whatever the user's locale; nothing else.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Echoes to send: every whole i with 1 <= i <= the field's value.
std::optional<int> pingCount(const QString &text)
{
    const auto value = number(text);
    if (!value || *value < 0 || *value >= EchoLayer::kMaxPingCount + 1)
        return std::nullopt;
    return int(std::floor(*value));
}

// Data size: the field's value rounded to a whole number, halves to even.
std::optional<int> packetSize(const QString &text)
{
    const auto value = number(text);
    if (!value || *value < 0)
        return std::nullopt;
    const double rounded = std::nearbyint(*value); // default rounding: halves to even
    if (rounded > EchoLayer::kMaxPacketSize)
        return std::nullopt;
    return int(rounded);
}

} // namespace

FrmPing::FrmPing(platform::EchoService &echo, platform::NameService &names, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Host(new QLineEdit(QStringLiteral("127.0.0.1"), this)),
      lblPingTimes(new QLineEdit(QStringLiteral("4"), this)),
      lblPacketSize(new QLineEdit(QStringLiteral("32"), this)),
      cmdPing(new QPushButton(QStringLiteral("Ping"), this)),
      Close(new QPushButton(QStringLiteral("Close"), this)),
      txtStatus(new QPlainTextEdit(this)),
      lblIpHost(new QLabel(QStringLiteral("Ip/Host:"), this)),
      lblPings(new QLabel(QStringLiteral("Ping(s):"), this)),
      lblPacket(new QLabel(QStringLiteral("Packet:"), this))
{
    setObjectName(QStringLiteral("FrmPing"));
    setWindowTitle(QStringLiteral("Ping"));

    ToolWindow::name(Host, QStringLiteral("Host"), QStringLiteral("Ip/Host"));
    ToolWindow::name(lblPingTimes, QStringLiteral("lblPingTimes"), QStringLiteral("Ping(s)"));
    ToolWindow::name(lblPacketSize, QStringLiteral("lblPacketSize"), QStringLiteral("Packet"));
    ToolWindow::name(cmdPing, QStringLiteral("cmdPing"));
    ToolWindow::name(Close, QStringLiteral("Close"));
    ToolWindow::name(txtStatus, QStringLiteral("txtStatus"), QStringLiteral("Ping log"));
    ToolWindow::name(lblIpHost, QStringLiteral("lblIpHost"));
    ToolWindow::name(lblPings, QStringLiteral("lblPings"));
    ToolWindow::name(lblPacket, QStringLiteral("lblPacket"));
    lblIpHost->setBuddy(Host);
    lblPings->setBuddy(lblPingTimes);
    lblPacket->setBuddy(lblPacketSize);

    for (QLineEdit *field : {Host, lblPingTimes, lblPacketSize}) {
        field->setAlignment(Qt::AlignCenter);
        ToolWindow::setUpInput(field, [this] { cmdPing_Click(); });
    }
    ToolWindow::setDefaultAndCancel(this, cmdPing);
    txtStatus->setReadOnly(true);
    txtStatus->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblIpHost, 0, 0);
    grid->addWidget(Host, 0, 1);
    grid->addWidget(lblPings, 0, 2);
    grid->addWidget(lblPingTimes, 0, 3);
    grid->addWidget(lblPacket, 0, 4);
    grid->addWidget(lblPacketSize, 0, 5);
    grid->addWidget(cmdPing, 0, 6);
    grid->addWidget(txtStatus, 1, 0, 1, 6);
    grid->addWidget(Close, 1, 6, Qt::AlignBottom);
    txtStatus->setMinimumSize(420, 160);
    lblPingTimes->setMaximumWidth(50);
    lblPacketSize->setMaximumWidth(60);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    EchoLayer::Reporting reporting;
    reporting.busy = [this](bool running) { cmdPing->setEnabled(!running); };
    reporting.setStatus = [this](const QString &text) {
        txtStatus->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        txtStatus->moveCursor(QTextCursor::End);
    };
    reporting.appendStatus = [this](const QString &text) { appendStatus(text); };
    m_layer = new EchoLayer(EchoLayer::Owner::Ping, echo, names, std::move(reporting), this);

    connect(cmdPing, &QPushButton::clicked, this, &FrmPing::cmdPing_Click);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    ToolWindow::moveToTopLeft(this);
}

FrmPing::~FrmPing() = default;

void FrmPing::appendStatus(const QString &text)
{
    txtStatus->moveCursor(QTextCursor::End);
    txtStatus->insertPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    txtStatus->moveCursor(QTextCursor::End);
}

void FrmPing::cmdPing_Click()
{
    // Enter in a field reaches here even while a run is going: the run in progress wins.
    if (m_layer->running())
        return;
    if (Host->text().isEmpty()) {
        core::showMessage(this, QStringLiteral("Please Enter A Ip/Host To Ping."));
        return;
    }
    const auto count = pingCount(lblPingTimes->text());
    if (!count) {
        core::showMessage(this, QStringLiteral("Ping(s) must be a number from 0 to %1.")
                                    .arg(EchoLayer::kMaxPingCount));
        return;
    }
    const auto size = packetSize(lblPacketSize->text());
    if (!size) {
        core::showMessage(this, QStringLiteral("Packet must be a number of bytes from 0 to %1.")
                                    .arg(EchoLayer::kMaxPacketSize));
        return;
    }
    m_layer->startPing(Host->text(), *count, *size);
}

void FrmPing::closeEvent(QCloseEvent *event)
{
    m_layer->stop();
    QWidget::closeEvent(event);
}

} // namespace tools
