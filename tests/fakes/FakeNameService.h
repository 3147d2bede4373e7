#pragma once

#include "platform/NameService.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <utility>
#include <vector>

namespace fakes {

// A name service that answers from tables the test fills. Unknown names and addresses fail with
// "host not found". Answers arrive later on the event loop, not at all once the context is gone.
class FakeNameService final : public platform::NameService {
public:
    void addHost(const QString &name, QList<std::uint32_t> addresses)
    {
        platform::HostLookup l;
        l.hostName = name;
        l.addresses = std::move(addresses);
        m_names.insert(name, l);
    }
    void failName(const QString &name, int error)
    {
        platform::HostLookup l;
        l.error = error;
        m_names.insert(name, l);
    }
    // The next lookup of `name` gets `answer`; later ones fall back to the table.
    void queueName(const QString &name, platform::HostLookup answer) { m_queued[name].push_back(std::move(answer)); }
    void addReverse(std::uint32_t address, const QString &name)
    {
        platform::HostLookup l;
        l.hostName = name;
        l.addresses = {address};
        m_reverse.insert(address, l);
    }

    void lookupName(const QString &name, QObject *context, Callback done) override
    {
        nameQueries << name;
        auto queued = m_queued.find(name);
        if (queued != m_queued.end() && !queued->empty()) {
            platform::HostLookup answer = queued->front();
            queued->pop_front();
            answerLater(std::move(answer), context, std::move(done));
            return;
        }
        answerLater(m_names.value(name, notFound()), context, std::move(done));
    }
    // Reverse lookups of a held address wait until it is released; one never released never answers.
    void hold(std::uint32_t address) { m_held[address]; }
    void release(std::uint32_t address)
    {
        const auto waiting = m_held.take(address);
        for (const auto &[context, done] : waiting)
            if (context)
                answerLater(m_reverse.value(address, notFound()), context, done);
    }

    void lookupAddress(std::uint32_t address, QObject *context, Callback done) override
    {
        addressQueries << address;
        if (auto held = m_held.find(address); held != m_held.end()) {
            held->push_back({QPointer<QObject>(context), std::move(done)});
            return;
        }
        answerLater(m_reverse.value(address, notFound()), context, std::move(done));
    }

    QStringList nameQueries;
    QList<std::uint32_t> addressQueries;

private:
    static platform::HostLookup notFound()
    {
        platform::HostLookup l;
        l.error = platform::LookupHostNotFound;
        return l;
    }
    static void answerLater(platform::HostLookup answer, QObject *context, Callback done)
    {
        QTimer::singleShot(0, context, [answer = std::move(answer), done = std::move(done)] { done(answer); });
    }

    QHash<QString, platform::HostLookup> m_names;
    QHash<std::uint32_t, platform::HostLookup> m_reverse;
    QHash<QString, std::deque<platform::HostLookup>> m_queued;
    QHash<std::uint32_t, std::vector<std::pair<QPointer<QObject>, Callback>>> m_held;
};

} // namespace fakes
