#pragma once

#include "monitor/tools/EchoLayer.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tools {

// The ping window: sends a series of echoes to one host and logs each outcome and the average
// round-trip time. All echo work goes through the window's own echo layer.
class FrmPing : public QWidget {
    Q_OBJECT
public:
    FrmPing(platform::EchoService &echo, platform::NameService &names, QWidget *parent = nullptr);
    ~FrmPing() override;

    const EchoLayer &layer() const { return *m_layer; }

    QLineEdit *Host;
    QLineEdit *lblPingTimes;  // an input despite its name: number of echoes
    QLineEdit *lblPacketSize; // an input despite its name: data size in characters
    QPushButton *cmdPing;
    QPushButton *Close;
    QPlainTextEdit *txtStatus;
    QLabel *lblIpHost;
    QLabel *lblPings;
    QLabel *lblPacket;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cmdPing_Click();
    void appendStatus(const QString &text);

    EchoLayer *m_layer;
};

} // namespace tools
