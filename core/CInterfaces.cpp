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
