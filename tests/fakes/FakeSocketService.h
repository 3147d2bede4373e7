#pragma once

#include "platform/StreamSocket.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace fakes {

// A socket layer with no network: connects are answered as the test decides, listeners take
// connections and data the test injects. Every connect is recorded. Answers arrive later on the
// event loop (never inside a call), and not at all once the socket is closed or destroyed.
class FakeSocketService final : public platform::StreamSocketService {
public:
    // Answer of a connect: kOpen, kSilent (nothing answers: the time-out ends it), or an error number.
    static constexpr int kOpen = 0;
    static constexpr int kSilent = -1;

    class Socket;

    // Decides every connect; by default every port is refused.
    std::function<int(platform::Endpoint)> respond = [](platform::Endpoint) { return int(platform::SocketRefused); };
    // How long the answer of a connect takes, in ms (default: the next turn of the event loop).
    std::function<int(platform::Endpoint)> delay = [](platform::Endpoint) { return 0; };
    // Every connect attempt in order, and the most ever in flight at once.
    std::vector<platform::Endpoint> connects;
    int inFlight = 0;
    int maxInFlight = 0;
    // Local ports another program holds: listening there fails with 10048.
    std::set<std::uint16_t> busyPorts;
    // Sockets open now, every listener by its port, and bytes sent by any socket.
    int openSockets = 0;
    std::vector<Socket *> listeners;
    QByteArray sent;

    std::unique_ptr<platform::StreamSocket> create() override { return std::make_unique<Socket>(*this); }

    Socket *listenerOn(std::uint16_t port) const
    {
        for (Socket *s : listeners)
            if (s->localPort() == port)
                return s;
        return nullptr;
    }

    class Socket final : public platform::StreamSocket {
    public:
        explicit Socket(FakeSocketService &service) : m_service(service) {}
        ~Socket() override { close(); }

        void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }

        void connectTo(platform::Endpoint remote, std::uint16_t localPort, std::chrono::milliseconds timeout) override
        {
            close();
            open(Kind::Connecting);
            m_remote = remote;
            m_local = {0x7F000001, localPort ? localPort : std::uint16_t(40000 + m_service.connects.size() % 20000)};
            m_service.connects.push_back(remote);
            m_service.maxInFlight = std::max(m_service.maxInFlight, ++m_service.inFlight);
            m_counted = true;
            const int answer = m_service.respond(remote);
            const int ms = m_service.delay(remote);
            if (answer == kSilent) {
                later(int(timeout.count()), [this] { fail({platform::SocketTimedOut, "Connection timed out"}); });
            } else if (answer == kOpen) {
                later(ms, [this] {
                    uncount();
                    m_kind = Kind::Connected;
                    if (auto h = m_handlers.connected)
                        h();
                });
            } else {
                later(ms, [this, answer] { fail({answer, QStringLiteral("error %1").arg(answer)}); });
            }
        }

        platform::Status listen(platform::SocketProtocol protocol, std::uint16_t localPort) override
        {
            close();
            if (m_service.busyPorts.count(localPort))
                return platform::Error{platform::SocketAddressInUse, QStringLiteral("Address in use")};
            open(protocol == platform::SocketProtocol::Udp ? Kind::Bound : Kind::Listening);
            m_local = {0, localPort ? localPort : std::uint16_t(50000)};
            m_service.listeners.push_back(this);
            return platform::ok();
        }

        platform::Result<std::unique_ptr<platform::StreamSocket>> accept() override
        {
            if (m_waiting.empty())
                return platform::Error{platform::SocketWouldBlock, QStringLiteral("Nothing waits")};
            auto s = std::make_unique<Socket>(m_service);
            s->open(Kind::Connected);
            s->m_remote = m_waiting.front();
            s->m_local = m_local;
            m_waiting.erase(m_waiting.begin());
            return std::unique_ptr<platform::StreamSocket>(std::move(s));
        }

        platform::Result<qint64> send(const QByteArray &bytes) override
        {
            if (m_kind != Kind::Connected && m_kind != Kind::Bound)
                return platform::Error{10057, QStringLiteral("Socket is not connected")};
            m_service.sent += bytes;
            return qint64(bytes.size());
        }

        void close(bool abortive = false) override
        {
            if (m_kind == Kind::Closed)
                return;
            lastCloseAbortive = abortive;
            uncount();
            std::erase(m_service.listeners, this);
            --m_service.openSockets;
            ++*m_generation; // answers on their way are dropped
            m_kind = Kind::Closed;
        }

        bool isOpen() const override { return m_kind != Kind::Closed; }
        std::uint16_t localPort() const { return m_local.port; }
        platform::Endpoint localEndpoint() const override { return m_local; }
        platform::Endpoint remoteEndpoint() const override { return m_remote; }

        // What the test injects; each arrives later.
        void knock(platform::Endpoint from)
        {
            m_waiting.push_back(from);
            later(0, [this] {
                if (auto h = m_handlers.incoming)
                    h();
            });
        }
        void receive(const QByteArray &bytes, platform::Endpoint from = {})
        {
            later(0, [this, bytes, from] {
                if (auto h = m_handlers.received)
                    h(bytes, from);
            });
        }
        void finish()
        {
            later(0, [this] {
                if (auto h = m_handlers.peerClosed)
                    h();
            });
        }

        bool lastCloseAbortive = false;

    private:
        enum class Kind { Closed, Connecting, Connected, Listening, Bound };

        void open(Kind kind)
        {
            m_kind = kind;
            ++m_service.openSockets;
        }
        void uncount()
        {
            if (m_counted)
                --m_service.inFlight;
            m_counted = false;
        }
        void fail(const platform::Error &error)
        {
            close();
            if (auto h = m_handlers.failed)
                h(error);
        }
        // Runs fn after `ms` unless the socket was closed or destroyed meanwhile.
        void later(int ms, std::function<void()> fn)
        {
            std::weak_ptr<int> generation = m_generation;
            const int expected = *m_generation;
            QTimer::singleShot(ms, [generation, expected, fn = std::move(fn)] {
                auto g = generation.lock();
                if (g && *g == expected)
                    fn();
            });
        }

        FakeSocketService &m_service;
        Handlers m_handlers;
        Kind m_kind = Kind::Closed;
        bool m_counted = false;
        platform::Endpoint m_remote;
        platform::Endpoint m_local;
        std::vector<platform::Endpoint> m_waiting;
        std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    };
};

} // namespace fakes
