#pragma once

// A plain blocking TCP or UDP socket of a test: the far end of the windows' and the component's
// sockets, on the loopback of the namespace the test runs in. IPv4 unless made with AF_INET6.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

struct Plain {
    explicit Plain(int type = SOCK_STREAM, int addressFamily = AF_INET)
        : fd(::socket(addressFamily, type | SOCK_CLOEXEC, 0)), family(addressFamily)
    {
    }
    ~Plain()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Plain(const Plain &) = delete;
    Plain &operator=(const Plain &) = delete;

    static sockaddr_in at(std::uint16_t port, const char *address = "127.0.0.1")
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        a.sin_port = htons(port);
        return a;
    }
    static sockaddr_in6 at6(std::uint16_t port, const char *address = "::1")
    {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address, &a.sin6_addr);
        a.sin6_port = htons(port);
        return a;
    }
    // The loopback address of the socket's family unless another is named.
    bool connectTo(std::uint16_t port, const char *address = nullptr)
    {
        if (family == AF_INET6) {
            const sockaddr_in6 a = at6(port, address ? address : "::1");
            return ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
        }
        const sockaddr_in a = at(port, address ? address : "127.0.0.1");
        return ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    }
    // Binds `port` (0: the system chooses) on the loopback address and listens.
    bool listenOn(std::uint16_t port)
    {
        if (family == AF_INET6) {
            const sockaddr_in6 a = at6(port);
            return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0;
        }
        const sockaddr_in a = at(port);
        return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0;
    }
    // Binds `port` on every address of the namespace (127.0.0.2 as well as 127.0.0.1; for IPv6,
    // IPv6 addresses only).
    bool bindTo(std::uint16_t port)
    {
        if (family == AF_INET6) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            const sockaddr_in6 a = at6(port, "::");
            return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
        }
        const sockaddr_in a = at(port, "0.0.0.0");
        return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    }
    std::uint16_t localPort() const
    {
        sockaddr_in6 a{};   // large enough for either family; the port sits at the same offset
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        return ntohs(a.sin6_port);
    }
    int fd;
    int family;
};
