#pragma once

#include "core/CInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

// An ordered collection of interface records addressed by 1-based position. Records are shared:
// one stays alive while the collection or any caller holds it.
class CInterfaces {
public:
    using Record = std::shared_ptr<CInterface>;

    // Appends the record and releases the caller's hold on the variable, so its next use starts anew.
    Record Add(Record &objInterface);
    // The record at 1-based position, or null outside 1..Count.
    Record Item(int position) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    // Removes the record at 1-based position; false outside 1..Count.
    bool Remove(int position);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // A fingerprint of which interfaces the collection holds, in order. Totals of collections
    // with different fingerprints are sums over different interfaces: their difference is no growth.
    std::uint64_t SetKey() const;

private:
    std::vector<Record> m_items;
};
