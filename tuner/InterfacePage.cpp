#include "tuner/InterfacePage.h"

#include "core/ControlName.h"
#include "core/NumberPicture.h"
#include "core/Twips.h"
#include "tuner/InterfaceTexts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace tuner {

InterfacePage::InterfacePage(CIpHelper &reader, std::function<bool()> english, QWidget *parent)
    : QWidget(parent), m_reader(reader), m_english(std::move(english))
{
    core::nameControl(this, QStringLiteral("picInterfaces"));
    setGeometry(core::twips(17250), core::twips(3765), core::twips(6255), core::twips(5655));

    Label29 = new QLabel(QStringLiteral("Interfaz de conexión"), this);
    core::nameControl(Label29, QStringLiteral("Label29"));
    Label29->move(core::twips(240), core::twips(120));
    Label29->adjustSize();
    Combo1 = new QComboBox(this);
    core::nameControl(Combo1, QStringLiteral("Combo1"), QStringLiteral("Connection interface"));
    Combo1->setGeometry(core::twips(240), core::twips(360), core::twips(5535), core::twips(315));
    Label29->setBuddy(Combo1);

    Label35 = new QLabel(QStringLiteral("Información de la interfaz"), this);
    core::nameControl(Label35, QStringLiteral("Label35"));
    Label35->move(core::twips(240), core::twips(840));
    Label35->adjustSize();
    lvInterfaceInfo = new QTreeWidget(this);
    core::nameControl(lvInterfaceInfo, QStringLiteral("lvInterfaceInfo"), QStringLiteral("Interface information"));
    lvInterfaceInfo->setGeometry(core::twips(240), core::twips(1080), core::twips(5535), core::twips(3960));
    lvInterfaceInfo->setRootIsDecorated(false);
    lvInterfaceInfo->setColumnCount(2);
    Label35->setBuddy(lvInterfaceInfo);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { prcInfoInterfaz(Combo1->currentIndex() + 1); });
}

void InterfacePage::prcEstado()
{
    lvInterfaceInfo->clear();
    lvInterfaceInfo->setHeaderLabels({QStringLiteral("Parámetro"), QStringLiteral("Valor")});
    lvInterfaceInfo->setColumnWidth(0, core::twips(3200));
    lvInterfaceInfo->setColumnWidth(1, core::twips(1600));
    const bool english = m_english();
    for (int row = 1; row <= InterfaceTexts::kRows; ++row)
        new QTreeWidgetItem(lvInterfaceInfo, {InterfaceTexts::rowLabel(row, english), QString()});

    Combo1->clear();
    for (const auto &record : *m_reader.Interfaces())
        Combo1->addItem(record->InterfaceDescription);
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
}

void InterfacePage::prcInfoInterfaz(int index)
{
    const auto list = m_reader.Interfaces();
    const CInterfaces::Record current = list->Item(index);
    if (!current || lvInterfaceInfo->topLevelItemCount() < InterfaceTexts::kRows)
        return;
    const CInterface previous = m_previous.value_or(CInterface{});
    const bool english = m_english();

    // Writes the row's value cell when the value differs from the one shown last time.
    const auto cell = [this](int row, bool changed, const std::optional<QString> &text) {
        if (changed && text)
            lvInterfaceInfo->topLevelItem(row - 1)->setText(1, text.value());
    };
    const auto number = [](std::int64_t v) { return std::optional<QString>(QString::number(v)); };
    const CInterface &c = *current;
    const CInterface &p = previous;

    cell(1, c.InterfaceName != p.InterfaceName, c.InterfaceName);
    cell(2, c.InterfaceIndex != p.InterfaceIndex, number(c.InterfaceIndex));
    cell(3, c.InterfaceType != p.InterfaceType, InterfaceTexts::typeName(c.InterfaceType, english));
    cell(4, c.MaximumTransmissionUnit != p.MaximumTransmissionUnit,
         QStringLiteral("MTU ") + QString::number(c.MaximumTransmissionUnit));
    cell(5, c.Speed != p.Speed, core::formatNumber(double(c.Speed), QStringLiteral("###,###,###")).trimmed());
    cell(6, c.AdapterAddress != p.AdapterAddress, c.AdapterAddress);
    cell(7, c.AdminStatus != p.AdminStatus, InterfaceTexts::adminStatus(c.AdminStatus, english));
    cell(8, c.OperationalStatus != p.OperationalStatus, InterfaceTexts::operationalStatus(c.OperationalStatus, english));
    cell(9, c.UnicastPacketsReceived != p.UnicastPacketsReceived, number(c.UnicastPacketsReceived));
    cell(10, c.NonunicastPacketsReceived != p.NonunicastPacketsReceived, number(c.NonunicastPacketsReceived));
    cell(11, c.DiscardedIncomingPackets != p.DiscardedIncomingPackets, number(c.DiscardedIncomingPackets));
    cell(12, c.IncomingErrors != p.IncomingErrors, number(c.IncomingErrors));
    cell(13, c.UnknownProtocolPackets != p.UnknownProtocolPackets, number(c.UnknownProtocolPackets));
    cell(14, c.UnicastPacketsSent != p.UnicastPacketsSent, number(c.UnicastPacketsSent));
    cell(15, c.NonunicastPacketsSent != p.NonunicastPacketsSent, number(c.NonunicastPacketsSent));
    cell(16, c.DiscardedOutgoingPackets != p.DiscardedOutgoingPackets, number(c.DiscardedOutgoingPackets));
    cell(17, c.OutgoingErrors != p.OutgoingErrors, number(c.OutgoingErrors));
    cell(18, c.OutputQueueLength != p.OutputQueueLength, number(c.OutputQueueLength));

    m_previous = c;
}

void InterfacePage::applyEnglish()
{
    Label29->setText(QStringLiteral("Connection interface"));
    Label35->setText(QStringLiteral("Interface information"));
    Label29->adjustSize();
    Label35->adjustSize();
}

} // namespace tuner
