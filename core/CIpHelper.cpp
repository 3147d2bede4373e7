#include "core/CIpHelper.h"

#include <limits>

namespace {

constexpr int kMaxAddressBytes = 8; // the row holds at most eight address bytes

std::int64_t clampCounter(std::uint64_t value)
{
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(value > max ? max : value);
}

// Adds without leaving the 64-bit range; a sum that would overflow keeps its value.
void addTotal(std::int64_t &total, std::int64_t amount)
{
    if (total <= std::numeric_limits<std::int64_t>::max() - amount)
        total += amount;
}

} // namespace

QString CIpHelper::renderAddress(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.left(kMaxAddressBytes).toHex('-').toUpper());
}

CInterface CIpHelper::toRecord(const platform::InterfaceRow &row)
{
    CInterface r;
    r.InterfaceDescription = row.description;
    r.OutputQueueLength = static_cast<std::int32_t>(row.outQueueLength);
    r.OutgoingErrors = clampCounter(row.outErrors);
    r.DiscardedOutgoingPackets = clampCounter(row.outDiscards);
    r.NonunicastPacketsSent = clampCounter(row.outNonUnicastPackets);
    r.UnicastPacketsSent = clampCounter(row.outUnicastPackets);
    r.OctetsSent = clampCounter(row.outOctets);
    r.UnknownProtocolPackets = clampCounter(row.inUnknownProtocols);
    r.IncomingErrors = clampCounter(row.inErrors);
    r.DiscardedIncomingPackets = clampCounter(row.inDiscards);
    r.NonunicastPacketsReceived = clampCounter(row.inNonUnicastPackets);
    r.MaximumTransmissionUnit = row.mtu;
    r.UnicastPacketsReceived = clampCounter(row.inUnicastPackets);
    r.OctetsReceived = clampCounter(row.inOctets);
    r.LastChange = row.lastChange;
    r.OperationalStatus = row.operStatus;
    r.AdminStatus = row.adminStatus;
    r.AdapterAddress = renderAddress(row.physicalAddress);
    r.Speed = clampCounter(row.speedBitsPerSecond);
    r.InterfaceType = row.type;
    r.InterfaceIndex = row.index;
    r.InterfaceName = row.name;
    return r;
}

CIpHelper::CIpHelper(platform::InterfaceTable &table) : m_table(table) {}

CIpHelper::~CIpHelper() = default;

void CIpHelper::watchLinkChanges()
{
    if (m_linkChanges)
        return;
    const int fd = m_table.linkChangeDescriptor();
    if (fd < 0)
        return;
    m_linkChanges = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_linkChanges.get(), &QSocketNotifier::activated, m_linkChanges.get(), [this] {
        // Readable until the next read takes the news: no more wake-ups for it until then.
        m_linkChanges->setEnabled(false);
        m_table.linkChangesPending();
    });
}

std::shared_ptr<CInterfaces> CIpHelper::Interfaces()
{
    m_interfaces = std::make_shared<CInterfaces>();
    RefreshInterfaces(*m_interfaces);
    if (m_linkChanges)
        m_linkChanges->setEnabled(true);
    return m_interfaces;
}

void CIpHelper::RefreshInterfaces(CInterfaces &collection)
{
    m_received = 0;
    m_sent = 0;
    auto rows = m_table.read();
    m_lastReadOk = rows.ok();
    if (!rows.ok())
        return;
    for (const platform::InterfaceRow &row : rows.value()) {
        auto record = std::make_shared<CInterface>(toRecord(row));
        addTotal(m_received, record->OctetsReceived);
        addTotal(m_sent, record->OctetsSent);
        collection.Add(record);
    }
}
