#pragma once

// A plain blocking TCP or UDP socket of a test: the far end of the windows' and the component's
// sockets, on the loopback of the namespace the test runs in.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

struct Plain {
    explicit Plain(int type = SOCK_STREAM) : fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {}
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
    bool connectTo(std::uint16_t port, const char *address = "127.0.0.1")
    {
        const sockaddr_in a = at(port, address);
        return ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    }
    // Binds `port` (0: the system chooses) on the loopback address and listens.
    bool listenOn(std::uint16_t port)
    {
        const sockaddr_in a = at(port);
        return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0;
    }
    // Binds `port` on every address of the namespace (127.0.0.2 as well as 127.0.0.1).
    bool bindTo(std::uint16_t port)
    {
        const sockaddr_in a = at(port, "0.0.0.0");
        return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    }
    std::uint16_t localPort() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        return ntohs(a.sin_port);
    }
    int fd;
};
