#pragma once

#include "tuner/clsRegistry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

namespace tuner {

class UpDown;

// The parameter set lives in the controls of two pages of the tuner window, the MTU page and the
// RWIN and TTL page, which lie beyond the window's right edge. This class builds them, loads the
// set from the registry, takes the presets and writes the set back.
class ParameterPages : public QObject {
    Q_OBJECT
public:
    // Registry keys, all under the local-machine root.
    static const QString kInterfaceKey; // followed by an interface id
    static const QString kMstcpKey;
    static const QString kTcpipKey;
    static const QString kFlagKey;

    // What OK writes as "TcpMaxDataRetransmissions": the system's default when the box is clear,
    // fewer retransmissions (a dead connection is given up sooner) when it is checked.
    static constexpr int kRetransmissionsDefault = 5;
    static constexpr int kRetransmissionsAdjusted = 3;

    // `english` tells whether the English marker is present, asked afresh at each use.
    ParameterPages(QWidget *window, std::function<bool()> english);

    // Loads the set from the registry (the start-up's prcValores).
    void load(clsRegistry &registry, const QStringList &interfaceIds);
    // A preset: writes the MTU to each interface, the receive window and a TTL of 128 as text,
    // then shows them on the pages.
    void writePreset(clsRegistry &registry, const QStringList &interfaceIds, int mtu, const QString &receiveWindow);
    // Why the set cannot be written, in the window's language; nothing when it can.
    std::optional<QString> refusal() const;
    // Writes the whole set in its fixed order (OK). Call only when refusal() says nothing.
    void write(clsRegistry &registry, const QStringList &interfaceIds);
    // The English captions of the pages.
    void applyEnglish();

    QWidget *picMTU;
    QWidget *picRWIN;
    QLineEdit *txtMTU;
    UpDown *ccrpUpDown1;
    QComboBox *cboRWIN;
    QSlider *ccrpSlider1;
    QLabel *Label36; // the TTL
    QCheckBox *chkMTU;
    QCheckBox *Check1;
    QCheckBox *Check2;

    QLabel *Label1, *Label2, *Label4, *Label23, *Label30, *Label25, *Label27, *Label24, *Label34;
    QGroupBox *Frame2, *Frame3, *Frame4, *Frame5, *FrameTTL;

private:
    void showTtl();
    void stepMtu(double delta);
    QString ttlSuffix() const;

    std::function<bool()> m_english;
};

} // namespace tuner
