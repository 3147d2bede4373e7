#include "tuner/clsRegistry.h"

#include <QtEndian>

#include <array>
#include <vector>

using namespace platform;

namespace tuner {

bool clsRegistry::SetRegistryValue(RegistryRoot hKey, const QString &KeyName, const QString &ValueName,
                                   const RegistryValue &Value, std::int32_t /*valueType*/, std::int32_t Flag)
{
    RegistryKey key = 0;
    if (m_store.createKey(hKey, KeyName, key) != RegSuccess)
        return false;

    RegistryCode written = RegSuccess;
    if (Value.isInteger()) {
        char bytes[4];
        qToLittleEndian<qint32>(Value.integerValue(), bytes);
        written = m_store.setValue(key, ValueName, RegDword, QByteArrayView(bytes, 4));
    } else if (Value.kind() == RegistryValue::Kind::Text) {
        QByteArray bytes = Value.textValue().toUtf8();
        bytes.append('\0');
        std::uint32_t type = RegSz;
        if (Flag == kExpandable) {
            type = RegExpandSz;
        } else if (Flag == kMultiString) {
            // A multi-string ends in two NULs; with one, reading it back would lose its last character.
            type = RegMultiSz;
            bytes.append('\0');
        }
        written = m_store.setValue(key, ValueName, type, bytes);
    } else if (Value.kind() == RegistryValue::Kind::Bytes) {
        written = m_store.setValue(key, ValueName, RegBinary, Value.bytesValue());
    }
    m_store.closeKey(key);
    return written == RegSuccess;
}

RegistryValue clsRegistry::GetRegistryValue(RegistryRoot hKey, const QString &KeyName, const QString &ValueName,
                                            const std::optional<RegistryValue> &DefaultValue)
{
    RegistryKey key = 0;
    if (m_store.openKey(hKey, KeyName, KeyRead, key) != RegSuccess)
        return DefaultValue.value_or(RegistryValue());

    std::array<char, kQueryBytes> buffer{};
    const RegistryQuery query = m_store.queryValue(key, ValueName, buffer);
    m_store.closeKey(key);
    if (query.code != RegSuccess)
        return DefaultValue.value_or(RegistryValue::missing());

    RegistryValue result = convert(query.type, QByteArrayView(buffer.data(), query.size));
    if (query.type == RegExpandSz)
        result = RegistryValue::text(ExpandStringValue(result.textValue()));
    return result;
}

RegistryValue clsRegistry::convert(std::uint32_t type, QByteArrayView data)
{
    // The buffer is zeroed, so a number stored in fewer than four bytes reads as if padded.
    const auto dword = [data] {
        std::array<char, 4> bytes{};
        std::copy_n(data.begin(), std::min<qsizetype>(data.size(), 4), bytes.begin());
        return qFromLittleEndian<qint32>(bytes.data());
    };
    // Text less its expected terminator bytes; shorter than those, the empty text.
    const auto text = [data](qsizetype terminators) {
        return data.size() < terminators ? QString() : QString::fromUtf8(data.first(data.size() - terminators));
    };
    switch (type) {
    case RegSz:
    case RegExpandSz: return RegistryValue::text(text(1));
    case RegMultiSz: return RegistryValue::text(text(2));
    case RegDword: return RegistryValue::integer32(dword());
    case RegDwordBigEndian: return RegistryValue::integer32(SwapDwordBytes(dword()));
    default: return RegistryValue::bytes(data.toByteArray());
    }
}

bool clsRegistry::DeleteRegistryValueOrKey(RegistryRoot hKey, const QString &RegKeyName, const QString &ValueName)
{
    RegistryKey key = 0;
    if (m_store.openKey(hKey, RegKeyName, KeyAllAccess, key) != RegSuccess)
        return false;
    if (m_store.deleteValue(key, ValueName) != RegSuccess) {
        m_store.closeKey(key);
        return false;
    }
    return m_store.closeKey(key) == RegSuccess;
}

QString clsRegistry::ExpandStringValue(const QString &text) const
{
    const QByteArray source = text.toUtf8();
    const std::uint32_t needed = m_store.expandEnvironmentStrings(source, {});
    if (needed == 0)
        return text;
    std::vector<char> expanded(needed);
    if (m_store.expandEnvironmentStrings(source, expanded) != needed)
        return text;
    return QString::fromUtf8(expanded.data(), qsizetype(needed) - 1);
}

std::int32_t clsRegistry::SwapDwordBytes(std::int32_t value)
{
    return qbswap(value);
}

} // namespace tuner
