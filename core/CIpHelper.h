#pragma once

#include "core/CInterfaces.h"
#include "platform/InterfaceTable.h"

#include <QSocketNotifier>

#include <cstdint>
#include <memory>

// Reads the interface table into a fresh collection and sums the octets over every interface.
// Each read of Interfaces() is a complete new query; collections handed out are snapshots that
// later reads leave alone.
class CIpHelper {
public:
    explicit CIpHelper(platform::InterfaceTable &table);
    ~CIpHelper();

    // For a reader in a Qt event loop: the table hears of link changes from the loop instead of
    // looking for them at every read (InterfaceTable::linkChangeDescriptor). Nothing when the
    // table cannot.
    void watchLinkChanges();

    // Re-reads the table. A failed read gives an empty collection and zero totals; lastReadOk()
    // tells the two apart from a table that really is empty.
    std::shared_ptr<CInterfaces> Interfaces();
    void setInterfaces(std::shared_ptr<CInterfaces> interfaces) { m_interfaces = std::move(interfaces); }

    // Totals in octets of the most recent read; 0 before the first.
    std::int64_t BytesReceived() const { return m_received; }
    std::int64_t BytesSent() const { return m_sent; }
    bool lastReadOk() const { return m_lastReadOk; }

    // One table row as a record: the conversion every reader of the table shares.
    static CInterface toRecord(const platform::InterfaceRow &row);
    static QString renderAddress(const QByteArray &bytes);

private:
    void RefreshInterfaces(CInterfaces &collection);

    platform::InterfaceTable &m_table;
    std::unique_ptr<QSocketNotifier> m_linkChanges; // off from a change until the read after it
    std::shared_ptr<CInterfaces> m_interfaces;
    std::int64_t m_received = 0;
    std::int64_t m_sent = 0;
    bool m_lastReadOk = false;
};
