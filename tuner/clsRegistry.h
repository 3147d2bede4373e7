#pragma once

#include "platform/RegistryStore.h"
#include "tuner/RegistryValue.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tuner {

// The tuner's only way into the registry: write a value (creating its key on the way), read one
// with a default, delete one. Holds no state between calls and never raises: every failure shows
// in the result. Text crosses as UTF-8; every key opened is closed before a method returns.
class clsRegistry {
public:
    // `Flag` values of SetRegistryValue for text; anything else writes plain text.
    static constexpr std::int32_t kExpandable = 1;
    static constexpr std::int32_t kMultiString = 2;
    // Values longer than this read as the default.
    static constexpr int kQueryBytes = 1024;

    explicit clsRegistry(platform::RegistryStore &store) : m_store(store) {}

    // Integers of every width become a REG_DWORD, text a REG_SZ (REG_EXPAND_SZ, REG_MULTI_SZ by
    // `Flag`), bytes a REG_BINARY; any other kind writes nothing and counts as done. `valueType` is
    // accepted and not used. False when the key cannot be created or the write fails.
    bool SetRegistryValue(platform::RegistryRoot hKey, const QString &KeyName, const QString &ValueName,
                          const RegistryValue &Value, std::int32_t valueType = 0, std::int32_t Flag = 0);

    // The value converted by its stored type. A key that cannot be opened gives `DefaultValue`, or
    // Empty without one; a value that cannot be read (absent, or over 1024 bytes) gives
    // `DefaultValue`, or Missing without one.
    RegistryValue GetRegistryValue(platform::RegistryRoot hKey, const QString &KeyName, const QString &ValueName,
                                   const std::optional<RegistryValue> &DefaultValue = std::nullopt);

    // Deletes a value (never a key, despite the name). False when the key cannot be opened, the
    // value cannot be deleted or the key cannot be closed.
    bool DeleteRegistryValueOrKey(platform::RegistryRoot hKey, const QString &RegKeyName, const QString &ValueName);

private:
    QString ExpandStringValue(const QString &text) const;
    static std::int32_t SwapDwordBytes(std::int32_t value);
    static RegistryValue convert(std::uint32_t type, QByteArrayView data);

    platform::RegistryStore &m_store;
};

} // namespace tuner
