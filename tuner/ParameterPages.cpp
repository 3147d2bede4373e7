#include "tuner/ParameterPages.h"

#include "core/ControlName.h"
#include "core/Twips.h"
#include "tuner/LeadingNumber.h"
#include "tuner/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using platform::RegistryRoot;

namespace tuner {

const QString ParameterPages::kInterfaceKey = QStringLiteral("System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\");
const QString ParameterPages::kMstcpKey = QStringLiteral("System\\CurrentControlSet\\Services\\VxD\\MSTCP");
const QString ParameterPages::kTcpipKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters");
const QString ParameterPages::kFlagKey = QStringLiteral("Software\\Quenmar\\KQ7R\\IO\\");

namespace {

constexpr RegistryRoot kRoot = RegistryRoot::LocalMachine;
constexpr int kRegDwordType = 3; // the valueType the tuner passes with numbers
constexpr int kRegSzType = 8;    // and with text
constexpr int kMinMtu = 68;
constexpr int kMaxMtu = 65535;
constexpr qint64 kMaxReceiveWindow = 1073741823;

QLabel *wrapped(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    core::nameControl(label, name);
    return label;
}

QGroupBox *frame(const QString &name, const QString &caption)
{
    auto *box = new QGroupBox(caption);
    core::nameControl(box, name);
    return box;
}

QWidget *page(QWidget *window, const QString &name, int left, int top)
{
    auto *widget = new QWidget(window);
    core::nameControl(widget, name);
    widget->setGeometry(core::twips(left), core::twips(top), core::twips(6255), core::twips(5655));
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    return widget;
}

// A whole number made of digits alone, within [low, high].
bool wholeNumberIn(const QString &text, qint64 low, qint64 high)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,12}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const qint64 value = text.toLongLong();
    return value >= low && value <= high;
}

RegistryValue flagText(bool on) { return RegistryValue::text(on ? QStringLiteral("1") : QStringLiteral("0")); }

} // namespace

ParameterPages::ParameterPages(QWidget *window, std::function<bool()> english)
    : QObject(window), m_english(std::move(english))
{
    // MTU page.
    picMTU = page(window, QStringLiteral("picMTU"), 13740, 315);
    Label1 = wrapped(QStringLiteral("Label1"),
                     QStringLiteral("El valor MTU (Unidades Máximas de Transmisión) le indica el tamaño máximo que han de "
                                    "tener los paquetes de datos que se envían desde su PC hacia Internet."));
    Frame2 = frame(QStringLiteral("Frame2"), QStringLiteral("Tamaño de los paquetes (MTU)"));
    Label2 = wrapped(QStringLiteral("Label2"),
                     QStringLiteral("Indique aquí el tamaño máximo que tendrán los paquetes de datos para su transferencia "
                                    "hacia Internet. Opción recomendada para usuarios expertos."));
    Label4 = wrapped(QStringLiteral("Label4"), QStringLiteral("Tamaño de los paquetes de datos:"));
    txtMTU = new QLineEdit(QStringLiteral("1500"));
    core::nameControl(txtMTU, QStringLiteral("txtMTU"), QStringLiteral("MTU"));
    txtMTU->setFixedWidth(60);
    Label4->setBuddy(txtMTU);
    ccrpUpDown1 = new UpDown;
    core::nameControl(ccrpUpDown1, QStringLiteral("ccrpUpDown1"), QStringLiteral("MTU up and down"));
    auto *mtuRow = new QHBoxLayout;
    mtuRow->addWidget(Label4);
    mtuRow->addWidget(txtMTU);
    mtuRow->addWidget(ccrpUpDown1);
    mtuRow->addWidget(new QLabel(QStringLiteral("bytes")));
    mtuRow->addStretch();
    auto *frame2Layout = new QVBoxLayout(Frame2);
    frame2Layout->addWidget(Label2);
    frame2Layout->addLayout(mtuRow);

    Frame3 = frame(QStringLiteral("Frame3"), QStringLiteral("Sistema de detección automática"));
    Label23 = wrapped(QStringLiteral("Label23"),
                      QStringLiteral("Esta opción disminuye el tamaño de los paquetes de datos cuando es necesario para "
                                     "acelerar Internet."));
    chkMTU = new QCheckBox(QStringLiteral("Activar detección automática"));
    core::nameControl(chkMTU, QStringLiteral("chkMTU"));
    auto *frame3Layout = new QVBoxLayout(Frame3);
    frame3Layout->addWidget(Label23);
    frame3Layout->addWidget(chkMTU);

    auto *mtuPage = new QVBoxLayout(picMTU);
    mtuPage->addWidget(Label1);
    mtuPage->addWidget(Frame2);
    mtuPage->addWidget(Frame3);
    mtuPage->addStretch();

    // RWIN and TTL page.
    picRWIN = page(window, QStringLiteral("picRWIN"), 16560, 1725);
    Label30 = wrapped(QStringLiteral("Label30"),
                      QStringLiteral("El valor de recepción o RWIN le indica a su PC la cantidad de datos que se pueden "
                                     "recibir a la vez. Este valor ha de ajustarse correctamente para no perjudicar la "
                                     "velocidad de Internet."));
    Frame5 = frame(QStringLiteral("Frame5"), QStringLiteral("Tamaño de recepción (RWIN)"));
    Label25 = wrapped(QStringLiteral("Label25"),
                      QStringLiteral("Indique aquí el tamaño de recepción de los paquetes de datos. Configure esta opción "
                                     "manualmente sólo si es usted un usuario experto."));
    Label27 = wrapped(QStringLiteral("Label27"), QStringLiteral("Tamaño de los paquetes recibidos"));
    cboRWIN = new QComboBox;
    cboRWIN->setEditable(true); // a text box: it has no list entries
    core::nameControl(cboRWIN, QStringLiteral("cboRWIN"), QStringLiteral("RWIN"));
    cboRWIN->setFixedWidth(90);
    Label27->setBuddy(cboRWIN);
    auto *rwinRow = new QHBoxLayout;
    rwinRow->addWidget(Label27);
    rwinRow->addWidget(cboRWIN);
    rwinRow->addWidget(new QLabel(QStringLiteral("bytes")));
    rwinRow->addStretch();
    auto *frame5Layout = new QVBoxLayout(Frame5);
    frame5Layout->addWidget(Label25);
    frame5Layout->addLayout(rwinRow);

    FrameTTL = frame(QStringLiteral("FrameTTL"), QStringLiteral("TTL (Time To Live)"));
    Label24 = wrapped(QStringLiteral("Label24"),
                      QStringLiteral("Indicar número de servidores que se evaluarán para el envío de datos"));
    Label34 = wrapped(QStringLiteral("Label34"), QStringLiteral("Permitidos (hops)"));
    ccrpSlider1 = new QSlider(Qt::Horizontal);
    core::nameControl(ccrpSlider1, QStringLiteral("ccrpSlider1"), QStringLiteral("TTL"));
    ccrpSlider1->setRange(0, 255);
    ccrpSlider1->setValue(128);
    ccrpSlider1->setTickPosition(QSlider::TicksBelow);
    ccrpSlider1->setTickInterval(16);
    Label34->setBuddy(ccrpSlider1);
    Label36 = new QLabel(QStringLiteral("128 servidores"));
    core::nameControl(Label36, QStringLiteral("Label36"));
    auto *ttlRow = new QHBoxLayout;
    ttlRow->addWidget(Label34);
    ttlRow->addWidget(ccrpSlider1, 1);
    ttlRow->addWidget(Label36);
    auto *ttlLayout = new QVBoxLayout(FrameTTL);
    ttlLayout->addWidget(Label24);
    ttlLayout->addLayout(ttlRow);

    Frame4 = frame(QStringLiteral("Frame4"), QStringLiteral("Opciones adicionales"));
    Check1 = new QCheckBox(QStringLiteral("Acelerar Internet seleccionando los paquetes de datos de entrada"));
    core::nameControl(Check1, QStringLiteral("Check1"));
    Check2 = new QCheckBox(QStringLiteral("Ajustar los tiempos de espera para la recepción por TCP/IP"));
    core::nameControl(Check2, QStringLiteral("Check2"));
    auto *frame4Layout = new QVBoxLayout(Frame4);
    frame4Layout->addWidget(Check1);
    frame4Layout->addWidget(Check2);

    auto *rwinPage = new QVBoxLayout(picRWIN);
    rwinPage->addWidget(Label30);
    rwinPage->addWidget(Frame5);
    rwinPage->addWidget(FrameTTL);
    rwinPage->addWidget(Frame4);
    rwinPage->addStretch();

    for (QCheckBox *box : {chkMTU, Check1, Check2})
        box->setChecked(true);

    connect(ccrpSlider1, &QSlider::valueChanged, this, &ParameterPages::showTtl);
    connect(ccrpUpDown1, &UpDown::UpClick, this, [this] { stepMtu(+1); });
    connect(ccrpUpDown1, &UpDown::DownClick, this, [this] { stepMtu(-1); });
}

QString ParameterPages::ttlSuffix() const
{
    return m_english() ? QStringLiteral(" servers") : QStringLiteral(" servidores");
}

void ParameterPages::showTtl() { Label36->setText(QString::number(ccrpSlider1->value()) + ttlSuffix()); }

void ParameterPages::stepMtu(double delta)
{
    // No limits here: OK refuses what is out of range.
    txtMTU->setText(QString::number(leadingNumber(txtMTU->text()) + delta, 'g', 15));
}

void ParameterPages::load(clsRegistry &registry, const QStringList &interfaceIds)
{
    // The box ends up showing the last interface read; one without a stored MTU shows 1500.
    for (const QString &id : interfaceIds) {
        const RegistryValue mtu = registry.GetRegistryValue(kRoot, kInterfaceKey + id, QStringLiteral("MTU"));
        const std::optional<QString> text = mtu.toText();
        if (mtu.kind() == RegistryValue::Kind::Empty || !text)
            txtMTU->setText(QStringLiteral("1500"));
        else
            txtMTU->setText(QString::number(roundHalfEven(leadingNumber(*text)), 'f', 0));
    }

    const RegistryValue window = registry.GetRegistryValue(kRoot, kMstcpKey, QStringLiteral("DefaultRcvWindow"),
                                                           RegistryValue::text(QString()));
    cboRWIN->setCurrentText(window.toText().value_or(QString()));

    // The slider takes text as a number; what is no number leaves it where it is.
    const RegistryValue ttl = registry.GetRegistryValue(kRoot, kMstcpKey, QStringLiteral("DefaultTTL"),
                                                        RegistryValue::integer32(128));
    if (const std::optional<double> number = ttl.toNumber(); number && std::isfinite(*number))
        ccrpSlider1->setValue(int(std::clamp(roundHalfEven(*number), 0.0, 255.0)));
    showTtl();

    // A missing flag key reads as Empty (0: clear); a missing value as Missing, which converts to
    // nothing, so that box keeps its state. 2 is the grey third state; other numbers are ignored.
    const std::pair<const char *, QCheckBox *> flags[] = {{"chkMTU", chkMTU}, {"Check1", Check1}, {"Check2", Check2}};
    for (const auto &[name, box] : flags) {
        const std::optional<double> state =
            registry.GetRegistryValue(kRoot, kFlagKey, QString::fromLatin1(name)).toNumber();
        if (!state)
            continue;
        const double rounded = roundHalfEven(*state);
        if (rounded == 0 || rounded == 1 || rounded == 2) {
            box->setCheckState(rounded == 0 ? Qt::Unchecked : rounded == 1 ? Qt::Checked : Qt::PartiallyChecked);
            box->setTristate(false); // a click gives checked or clear again
        }
    }

    if (ccrpSlider1->value() <= 1) {
        ccrpSlider1->setValue(128);
        Label36->setText(QStringLiteral("128") + ttlSuffix());
    }
}

void ParameterPages::writePreset(clsRegistry &registry, const QStringList &interfaceIds, int mtu,
                                 const QString &receiveWindow)
{
    for (const QString &id : interfaceIds)
        registry.SetRegistryValue(kRoot, kInterfaceKey + id, QStringLiteral("MTU"), RegistryValue::integer32(mtu),
                                  kRegDwordType, 0);
    registry.SetRegistryValue(kRoot, kMstcpKey, QStringLiteral("DefaultRcvWindow"), RegistryValue::text(receiveWindow),
                              kRegSzType, 0);
    registry.SetRegistryValue(kRoot, kMstcpKey, QStringLiteral("DefaultTTL"), RegistryValue::text(QStringLiteral("128")),
                              kRegSzType, 0);

    txtMTU->setText(QString::number(mtu));
    cboRWIN->setCurrentText(receiveWindow);
    ccrpSlider1->setValue(128);
    Label36->setText(QStringLiteral("128")); // the number alone, until the slider moves
}

std::optional<QString> ParameterPages::refusal() const
{
    const bool english = m_english();
    if (!wholeNumberIn(txtMTU->text(), kMinMtu, kMaxMtu))
        return english ? QStringLiteral("The MTU must be a whole number from 68 to 65535: choose your connection "
                                        "and press Accelerate to set it. Nothing was changed.")
                       : QStringLiteral("El MTU ha de ser un número entero de 68 a 65535: elija su conexión y pulse "
                                        "Accelerate para fijarlo. No se ha cambiado nada.");
    if (!wholeNumberIn(cboRWIN->currentText(), 1, kMaxReceiveWindow))
        return english ? QStringLiteral("The receive window (RWIN) must be a whole number from 1 to 1073741823: "
                                        "choose your connection and press Accelerate to set it. Nothing was changed.")
                       : QStringLiteral("El tamaño de recepción (RWIN) ha de ser un número entero de 1 a 1073741823: "
                                        "elija su conexión y pulse Accelerate para fijarlo. No se ha cambiado nada.");
    return std::nullopt;
}

void ParameterPages::write(clsRegistry &registry, const QStringList &interfaceIds)
{
    const auto dword = [&registry](const QString &key, const QString &name, int value) {
        registry.SetRegistryValue(kRoot, key, name, RegistryValue::integer32(value), kRegDwordType, 0);
    };
    const auto flag = [&registry](const QString &name, bool on) {
        registry.SetRegistryValue(kRoot, kFlagKey, name, flagText(on), kRegSzType, 0);
    };
    const auto checked = [](const QCheckBox *box) { return box->checkState() == Qt::Checked; };

    const int mtu = txtMTU->text().toInt();
    for (const QString &id : interfaceIds)
        dword(kInterfaceKey + id, QStringLiteral("MTU"), mtu);
    registry.SetRegistryValue(kRoot, kMstcpKey, QStringLiteral("DefaultRcvWindow"),
                              RegistryValue::text(cboRWIN->currentText()), kRegSzType, 0);
    dword(kMstcpKey, QStringLiteral("DefaultTTL"), ccrpSlider1->value());
    dword(kTcpipKey, QStringLiteral("EnablePMTUDiscovery"), checked(chkMTU) ? 1 : 0);
    flag(QStringLiteral("chkMTU"), checked(chkMTU));
    dword(kTcpipKey, QStringLiteral("TcpMaxDataRetransmissions"),
          checked(Check2) ? kRetransmissionsAdjusted : kRetransmissionsDefault);
    flag(QStringLiteral("Check2"), checked(Check2));
    dword(kTcpipKey, QStringLiteral("SackOpts"), checked(Check1) ? 1 : 0);
    flag(QStringLiteral("Check1"), checked(Check1));
}

void ParameterPages::applyEnglish()
{
    Label1->setText(QStringLiteral("The MTU value (Maximum Units Transmission) shows you the maximum size the data "
                                   "packages sent from your PC into the Internet should have."));
    Frame2->setTitle(QStringLiteral("Size of the data packages (MTU)"));
    Label2->setText(QStringLiteral("Show here the maximum size the data packages sent from your PC into the Internet. "
                                   "Expert users only."));
    Label4->setText(QStringLiteral("Size of the data packages"));
    Frame3->setTitle(QStringLiteral("Automatic selection system"));
    Label23->setText(QStringLiteral("This option decreases the size of the data packages whenever necessary to speed up "
                                    "the Internet."));
    chkMTU->setText(QStringLiteral("Activate automatic detection"));
    Label30->setText(QStringLiteral("The receiving value or RWIN shows your PC the amount of data that can be received "
                                    "at the same time.This value must be properly adjusted not to damage the Internet "
                                    "speed."));
    Frame5->setTitle(QStringLiteral("Reception size (RWIN)"));
    Label25->setText(QStringLiteral("Show here the reception size of  data packages.Set this option personally only if "
                                    "you are an advanced user."));
    Label27->setText(QStringLiteral("Size of the received packages"));
    Frame4->setTitle(QStringLiteral("Other options"));
    Check1->setText(QStringLiteral("Speed up the Internet by selecting the incoming data packages."));
    Check2->setText(QStringLiteral("Adjust waiting times for the TCP/IP reception."));
    Label24->setText(QStringLiteral("Show the number of servers to be rated for data sending."));
    Label34->setText(QStringLiteral("Allowed (hops)"));
    Label36->setText(QString::number(ccrpSlider1->value()) + QStringLiteral(" servers"));
}

} // namespace tuner
