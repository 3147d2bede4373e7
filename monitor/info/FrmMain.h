#pragma once

#include "monitor/info/XPContainer.h"
#include "platform/NetworkConfiguration.h"

#include <QFutureWatcher>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QFrame;
class QLineEdit;

namespace info {

// The TCP/IP configuration window: the chosen adapter's set-up and the host-wide parameters, read
// once when the window opens and, for the adapter, again at every choice. It changes nothing. What
// slower sources know of the leases (a network manager) is asked once the window shows the rest;
// the adapter shown is filled in again when they have answered.
class FrmMain : public QWidget {
    Q_OBJECT
public:
    explicit FrmMain(platform::NetworkConfiguration &configuration, QWidget *parent = nullptr);

    // Fills the adapter frame for entry `index` of the adapter list.
    void selectAdapter(int index);

    // The texts the boxes show.
    static QString adapterTypeText(int type);
    static QString nodeTypeText(int nodeType);
    static QString hardwareAddressText(const QByteArray &address);
    static QString leaseTimeText(std::int64_t secondsSince1970);

    QFrame *Frame3;
    XPContainer *Frame1; // adapter information
    XPContainer *Frame2; // fixed information
    QComboBox *Combo1;   // adapters
    QLineEdit *Text12, *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text11;
    QLineEdit *Text10, *Text13, *Text14, *Text15, *Text16, *Text17;
    QComboBox *Combo2; // DNS servers

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();

    platform::NetworkConfiguration &m_configuration;
    QFutureWatcher<bool> m_leases;
    int m_adapterShown = 0; // the entry last chosen
};

} // namespace info
