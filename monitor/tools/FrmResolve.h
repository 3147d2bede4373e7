#pragma once

#include "platform/NameService.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tools {

// The resolver window: a host name's addresses, and an IPv4 or IPv6 address's host name, through
// the name service. Lookups run without holding the window; while one runs the window shows the busy
// pointer, and a new lookup of the same kind replaces the one in flight.
class FrmResolve : public QWidget {
    Q_OBJECT
public:
    explicit FrmResolve(platform::NameService &names, QWidget *parent = nullptr);

    static inline const QString kHostPlaceholder = QStringLiteral("Type Host Name Here");
    static inline const QString kAddressPlaceholder = QStringLiteral("Type IP Address Here");
    static inline const QString kUnresolved = QStringLiteral("Unable To Resolve");

    // True while a forward or reverse lookup is in flight.
    bool busy() const { return m_forward || m_reverse; }

    QGroupBox *Frame2;
    QLineEdit *Text1;
    QPushButton *Command1;
    QLabel *Label1;
    QLineEdit *Text2;
    // Every address of the last forward answer, in the system's order of preference; Text2
    // shows the last of them.
    QListWidget *lstAddresses;
    QGroupBox *Frame4;
    QLineEdit *Text3;
    QPushButton *Command3;
    QLabel *Label12;
    QLineEdit *Text4;

private:
    void Command1_Click();
    void Command3_Click();
    // Forward lookup of the host box's text; the last address of the answer goes to the address box.
    void HostToIP(QLineEdit *hostBox, QLineEdit *addressBox);
    // A fresh context for a lookup, ending (and so silencing) the previous one in `slot`.
    QObject *replaceLookup(QPointer<QObject> &slot);
    void lookupEnded(QPointer<QObject> &slot);
    void updatePointer();

    platform::NameService &m_names;
    QPointer<QObject> m_forward; // context of the forward lookup in flight
    QPointer<QObject> m_reverse; // context of the reverse lookup in flight
};

} // namespace tools
