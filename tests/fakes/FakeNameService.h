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
    void addHost(const QString &name, QList<platform::IpAddress> addresses)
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
    void addReverse(const platform::IpAddress &address, const QString &name)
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
            deliver(std::move(answer), context, std::move(done));
            return;
        }
        deliver(m_names.value(name, notFound()), context, std::move(done));
    }
    void lookupAddress(const platform::IpAddress &address, QObject *context, Callback done) override
    {
        addressQueries << address;
        if (auto held = m_heldAddresses.find(address); held != m_heldAddresses.end()) {
            held->push_back({QPointer<QObject>(context), std::move(done)});
            return;
        }
        deliver(m_reverse.value(address, notFound()), context, std::move(done));
    }

    void lookupAddresses(const QList<platform::IpAddress> &addresses, QObject *context, BatchCallback done) override
    {
        batchContexts << QPointer<QObject>(context);
        NameService::lookupAddresses(addresses, context, std::move(done));
    }

    // Reverse lookups of a held address wait until it is released; one never released never answers.
    void hold(const platform::IpAddress &address) { m_heldAddresses[address]; }
    void release(const platform::IpAddress &address)
    {
        const auto waiting = m_heldAddresses.take(address);
        for (const auto &[context, done] : waiting)
            if (context)
                answerLater(m_reverse.value(address, notFound()), context, done);
    }

    // While holding, answers wait until releaseHeld(), which gives them newest first: a late
    // answer to an earlier question arrives after a newer one.
    void hold() { m_holding = true; }
    void releaseHeld()
    {
        m_holding = false;
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            if (it->context)
                answerLater(std::move(it->answer), it->context, std::move(it->done));
        m_held.clear();
    }

    QStringList nameQueries;
    QList<platform::IpAddress> addressQueries;
    // The context of every batch, null once it is gone (which cancels what the batch has left).
    QList<QPointer<QObject>> batchContexts;

private:
    static platform::HostLookup notFound()
    {
        platform::HostLookup l;
        l.error = platform::LookupHostNotFound;
        return l;
    }
    void deliver(platform::HostLookup answer, QObject *context, Callback done)
    {
        if (m_holding)
            m_held.push_back({std::move(answer), context, std::move(done)});
        else
            answerLater(std::move(answer), context, std::move(done));
    }
    static void answerLater(platform::HostLookup answer, QObject *context, Callback done)
    {
        QTimer::singleShot(0, context, [answer = std::move(answer), done = std::move(done)] { done(answer); });
    }

    QHash<QString, platform::HostLookup> m_names;
    QHash<platform::IpAddress, platform::HostLookup> m_reverse;
    QHash<QString, std::deque<platform::HostLookup>> m_queued;
    struct Held {
        platform::HostLookup answer;
        QPointer<QObject> context; // a context gone meanwhile gets nothing
        Callback done;
    };
    bool m_holding = false;
    std::vector<Held> m_held;
    QHash<platform::IpAddress, std::vector<std::pair<QPointer<QObject>, Callback>>> m_heldAddresses;
};

} // namespace fakes
