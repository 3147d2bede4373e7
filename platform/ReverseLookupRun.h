#pragma once

#include "platform/NameService.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// Reverse lookups for one run of a caller that names many addresses (a connection table with
// thousands of rows from a few hosts). Each address is asked of the service once; its answer,
// failures and time-outs included, is kept while this object lives and given to every later ask,
// so one run shows one name per address and a silent resolver is waited on once per address.
// Asks for an address whose lookup is on its way wait for that one answer. Callbacks keep the
// service's rules: later, on the caller's thread, not at all once their context is gone; none
// once the run is destroyed. Lives on the caller's thread.
class ReverseLookupRun final {
public:
    explicit ReverseLookupRun(NameService &service) : m_service(service) {}
    ReverseLookupRun(const ReverseLookupRun &) = delete;
    ReverseLookupRun &operator=(const ReverseLookupRun &) = delete;

    void lookupAddress(const IpAddress &address, QObject *context, NameService::Callback done)
    {
        if (const auto known = m_answers.constFind(address); known != m_answers.cend()) {
            answerLater(context, std::move(done), *known);
            return;
        }
        auto waiting = m_waiting.find(address);
        const bool asked = waiting != m_waiting.end();
        if (!asked)
            waiting = m_waiting.insert(address, {});
        waiting->push_back({context, std::move(done)});
        if (asked)
            return;
        m_service.lookupAddress(address, &m_self, [this, address = address](const HostLookup &answer) {
            m_answers.insert(address, answer);
            const std::vector<Waiter> waiters = m_waiting.take(address);
            for (const Waiter &w : waiters) {
                if (w.context)
                    answerLater(w.context, w.done, answer);
            }
        });
    }

    // Addresses asked of the service so far in this run.
    qsizetype addressesAsked() const { return m_answers.size() + m_waiting.size(); }

private:
    struct Waiter {
        QPointer<QObject> context;
        NameService::Callback done;
    };

    // Queued, so a callback may end the run or ask again without re-entering this object;
    // dropped when the run ends first, so a later run's rows never get this run's answers.
    void answerLater(QObject *context, NameService::Callback done, const HostLookup &answer)
    {
        QTimer::singleShot(0, context, [run = QPointer<QObject>(&m_self), done = std::move(done), answer] {
            if (run)
                done(answer);
        });
    }

    NameService &m_service;
    QObject m_self;   // context of this run's own lookups: gone with the run
    QHash<IpAddress, HostLookup> m_answers;
    QHash<IpAddress, std::vector<Waiter>> m_waiting;
};

} // namespace platform
