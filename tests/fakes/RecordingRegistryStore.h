#pragma once

#include "platform/RegistryStore.h"

#include <QStringList>

#include <map>

namespace fakes {

// Passes every call to a real store and records each value write as "key path|value name|type",
// in order, so tests can check what was written and in which order.
class RecordingRegistryStore final : public platform::RegistryStore {
public:
    explicit RecordingRegistryStore(platform::RegistryStore &store) : m_store(store) {}

    platform::RegistryCode createKey(platform::RegistryRoot root, const QString &path,
                                     platform::RegistryKey &key) override
    {
        const platform::RegistryCode code = m_store.createKey(root, path, key);
        if (code == platform::RegSuccess)
            m_paths[key] = path;
        return code;
    }
    platform::RegistryCode openKey(platform::RegistryRoot root, const QString &path, std::uint32_t access,
                                   platform::RegistryKey &key) override
    {
        const platform::RegistryCode code = m_store.openKey(root, path, access, key);
        if (code == platform::RegSuccess)
            m_paths[key] = path;
        return code;
    }
    platform::RegistryCode setValue(platform::RegistryKey key, const QString &name, std::uint32_t type,
                                    QByteArrayView data) override
    {
        writes << QStringLiteral("%1|%2|%3").arg(m_paths[key], name).arg(type);
        return m_store.setValue(key, name, type, data);
    }
    platform::RegistryQuery queryValue(platform::RegistryKey key, const QString &name, std::span<char> buffer) override
    {
        return m_store.queryValue(key, name, buffer);
    }
    platform::RegistryCode deleteValue(platform::RegistryKey key, const QString &name) override
    {
        return m_store.deleteValue(key, name);
    }
    platform::RegistryCode closeKey(platform::RegistryKey key) override
    {
        m_paths.erase(key);
        return m_store.closeKey(key);
    }
    std::uint32_t expandEnvironmentStrings(QByteArrayView source, std::span<char> output) const override
    {
        return m_store.expandEnvironmentStrings(source, output);
    }

    QStringList writes;

private:
    platform::RegistryStore &m_store;
    std::map<platform::RegistryKey, QString> m_paths;
};

} // namespace fakes
