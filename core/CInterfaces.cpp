#include "core/CInterfaces.h"

CInterfaces::Record CInterfaces::Add(Record &objInterface)
{
    Record added = std::move(objInterface);
    objInterface.reset();
    m_items.push_back(added);
    return added;
}

CInterfaces::Record CInterfaces::Item(int position) const
{
    if (position < 1 || position > Count())
        return nullptr;
    return m_items[static_cast<std::size_t>(position - 1)];
}

bool CInterfaces::Remove(int position)
{
    if (position < 1 || position > Count())
        return false;
    m_items.erase(m_items.begin() + (position - 1));
    return true;
}

std::uint64_t CInterfaces::SetKey() const
{
    std::uint64_t key = 14695981039346656037ULL; // FNV-1a over the indexes
    for (const Record &record : m_items) {
        key ^= static_cast<std::uint32_t>(record->InterfaceIndex);
        key *= 1099511628211ULL;
    }
    return key;
}
