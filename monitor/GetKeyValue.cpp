#include "monitor/GetKeyValue.h"

#include <array>

std::optional<QString> GetKeyValue(platform::RegistryStore &registry, platform::RegistryRoot root,
                                   const QString &keyPath, const QString &valueName)
{
    platform::RegistryKey key = 0;
    if (registry.openKey(root, keyPath, platform::KeyRead, key) != platform::RegSuccess)
        return std::nullopt;
    std::array<char, 1024> buffer{};
    const platform::RegistryQuery query = registry.queryValue(key, valueName, buffer);
    registry.closeKey(key);
    if (query.code != platform::RegSuccess || query.type != platform::RegSz)
        return std::nullopt;
    QByteArrayView bytes(buffer.data(), query.size);
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}
