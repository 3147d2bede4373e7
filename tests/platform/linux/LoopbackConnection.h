#pragma once

// A listener on 127.0.0.1 and one connection to it from a chosen port, in the network namespace of
// the thread that makes it; every socket is closed with the object.

#include "tests/platform/linux/Netns.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace netns {

class LoopbackConnection {
public:
    LoopbackConnection(int serverPort, int clientPort)
    {
        const sockaddr_in server = loopback(serverPort), from = loopback(clientPort);
        m_ok = ::bind(m_listener, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0 &&
               ::listen(m_listener, 4) == 0 &&
               ::bind(m_client, reinterpret_cast<const sockaddr *>(&from), sizeof from) == 0 &&
               ::connect(m_client, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0 &&
               (m_accepted = ::accept(m_listener, nullptr, nullptr)) >= 0;
    }
    ~LoopbackConnection()
    {
        for (int fd : {m_listener, m_client, m_accepted})
            if (fd >= 0)
                ::close(fd);
    }
    LoopbackConnection(const LoopbackConnection &) = delete;
    LoopbackConnection &operator=(const LoopbackConnection &) = delete;
    bool ok() const { return m_ok; }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    int m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int m_client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int m_accepted = -1;
    bool m_ok = false;
};

// The calling thread in a namespace of its own (until destroyed), holding a listener on
// 127.0.0.1:serverPort and a connection to it from clientPort. Root only.
class ConnectionInNamespace {
public:
    ConnectionInNamespace(int serverPort, int clientPort) : m_connection(serverPort, clientPort) {}
    bool ok() const { return m_namespace.ok() && m_inside.ok() && m_connection.ok(); }

private:
    Loopback m_namespace;
    Enter m_inside{m_namespace.name()};
    LoopbackConnection m_connection;
};

} // namespace netns
