#pragma once

#include "platform/EchoService.h"

#include <QPointer>
#include <QTimer>

#include <deque>
#include <optional>
#include <functional>
#include <vector>

namespace fakes {

// An echo service that answers with replies the test chose. Every request is recorded; its answer
// arrives later on the event loop (never inside send), and not at all once the context is gone.
// Answers come from the queue in order; with the queue empty, from `respond` (default: time-out).
// With `holdAnswers` set, answers wait until the test calls deliverAll().
class FakeEchoService final : public platform::EchoService {
public:
    std::function<platform::EchoReply(const platform::EchoRequest &)> respond;
    bool holdAnswers = false;
    std::vector<platform::EchoRequest> requests;

    void queue(platform::EchoReply reply) { m_queued.push_back(reply); }
    void failSends(QString message)
    {
        m_sendError = platform::Error{1, std::move(message)};
    }

    platform::Status send(const platform::EchoRequest &request, QObject *context, Callback done) override
    {
        if (m_sendError)
            return *m_sendError;
        requests.push_back(request);
        platform::EchoReply reply = nextAnswer(request);
        Pending pending{QPointer<QObject>(context), std::move(done), reply};
        if (holdAnswers)
            m_held.push_back(std::move(pending));
        else
            deliverLater(std::move(pending));
        return platform::ok();
    }

    // Releases every held answer onto the event loop.
    void deliverAll()
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto &p : held)
            deliverLater(std::move(p));
    }
    std::size_t heldCount() const { return m_held.size(); }

private:
    struct Pending {
        QPointer<QObject> context;
        Callback done;
        platform::EchoReply reply;
    };

    platform::EchoReply nextAnswer(const platform::EchoRequest &request)
    {
        if (!m_queued.empty()) {
            platform::EchoReply r = m_queued.front();
            m_queued.pop_front();
            return r;
        }
        if (respond)
            return respond(request);
        return timedOut();
    }

    static void deliverLater(Pending p)
    {
        if (!p.context)
            return;
        QObject *ctx = p.context;
        QTimer::singleShot(0, ctx, [p = std::move(p)] { p.done(p.reply); });
    }

    std::deque<platform::EchoReply> m_queued;
    std::vector<Pending> m_held;
    std::optional<platform::Error> m_sendError;

public:
    static platform::EchoReply timedOut()
    {
        platform::EchoReply r;
        r.status = platform::EchoTimedOut;
        return r;
    }
};

// A reply from `address` with the given status and figures.
inline platform::EchoReply echoReply(const platform::IpAddress &address, int status = platform::EchoSuccess, int rttMs = 0,
                                     int dataSize = 32, int ttl = 64)
{
    platform::EchoReply r;
    r.address = address;
    r.status = status;
    r.roundTripMs = rttMs;
    r.dataSize = dataSize;
    r.ttl = ttl;
    return r;
}

// 127.0.0.1 style literal to a host-order address, for readable tests.
constexpr std::uint32_t ipv4(int a, int b, int c, int d)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
}

} // namespace fakes
