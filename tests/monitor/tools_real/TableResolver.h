#pragma once

#include "platform/linux/names/LinuxNameService.h"

#include <QHash>
#include <QList>

#include <memory>
#include <mutex>

// Stands in for the C library's resolver behind the real name service: answers lookups from its
// tables, and every other question with "host not found", so no query ever leaves this
// machine. Lookups run on worker threads; the record of them is guarded.
class TableResolver {
public:
    void addReverse(const platform::IpAddress &address, const QString &name)
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->names.insert(address, name);
    }
    // A name and its addresses, in the order the resolver gives them.
    void addForward(const QByteArray &name, QList<platform::IpAddress> addresses)
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->forward.insert(name, std::move(addresses));
    }

    // The resolver to hand to LinuxNameService. It shares the table, so later entries count.
    platform::LinuxNameService::Resolver resolver() const
    {
        return {[shared = m_shared](const QByteArray &name) {
                    std::lock_guard lock(shared->mutex);
                    shared->forwardAsked.append(name);
                    platform::HostLookup found;
                    found.addresses = shared->forward.value(name);
                    if (found.addresses.isEmpty())
                        found.error = platform::LookupHostNotFound;
                    else
                        found.hostName = QString::fromLatin1(name);
                    return found;
                },
                [shared = m_shared](const platform::IpAddress &address) {
                    std::lock_guard lock(shared->mutex);
                    shared->reverseAsked.append(address);
                    platform::HostLookup found;
                    if (const auto name = shared->names.constFind(address); name != shared->names.cend()) {
                        found.hostName = *name;
                        found.addresses.append(address);
                    } else {
                        found.error = platform::LookupHostNotFound;
                    }
                    return found;
                }};
    }

    QList<platform::IpAddress> reverseAsked() const
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->reverseAsked;
    }
    QList<QByteArray> forwardAsked() const
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->forwardAsked;
    }

private:
    struct Shared {
        mutable std::mutex mutex;
        QHash<platform::IpAddress, QString> names;
        QHash<QByteArray, QList<platform::IpAddress>> forward;
        QList<platform::IpAddress> reverseAsked;
        QList<QByteArray> forwardAsked;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
