#pragma once

#include "monitor/tools/EchoLayer.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tools {

class FrmPortScanner;
class FrmSaveList;

// The trace route window: lists the routers on the way to a host by probing with rising
// time-to-live values, then (optionally) looks up the host name of every hop.
class FrmTrace : public QWidget {
    Q_OBJECT
public:
    FrmTrace(platform::EchoService &echo, platform::NameService &names, QWidget *parent = nullptr);
    ~FrmTrace() override;

    const EchoLayer &layer() const { return *m_layer; }
    bool resolving() const { return m_resolving; }
    // The hop list's rows as shown.
    QList<HopRow> rows() const;
    // The report window once "Save To File" has opened it.
    FrmSaveList *reportWindow() const;
    // Shows the port scanner (opening it or bringing it to the front) for the hop hand-over.
    void setPortScannerOpener(std::function<FrmPortScanner *()> open) { m_openScanner = std::move(open); }

    QLineEdit *Host;
    QPushButton *TraceRT2;
    QPushButton *Close;
    QPushButton *Command1; // "Resolve"
    QPushButton *Command2; // "Save To File"
    QCheckBox *Check1;
    QTreeWidget *ListView1;
    QLabel *IP;
    QLabel *Label1;
    QLabel *lblIPHost;
    QLabel *lblIP;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TraceRT2_Click();
    void Command1_Click();
    void Command2_Click();
    void ListView1_DblClick();
    void traceEnded();
    void resolveRow(int row, quint64 generation);

    platform::NameService &m_names;
    EchoLayer *m_layer;
    bool m_resolving = false;
    bool m_closing = false;
    quint64 m_resolveGeneration = 0;
    QPointer<FrmSaveList> m_report;
    std::function<FrmPortScanner *()> m_openScanner;
};

} // namespace tools
