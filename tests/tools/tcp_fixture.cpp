// Opens the TCP sockets of the connection-table samples in the current network namespace (run it
// under `ip netns exec`), prints "ready" and holds them until its standard input closes. Every
// port is fixed, so the samples' rows are known in advance (see tests/data/tcp/README.md).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<int> held;

void die(const char *what)
{
    std::perror(what);
    std::exit(1);
}

sockaddr_in v4(const char *address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

int listener4(const char *address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = v4(address, port);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) < 0 || listen(fd, 16) < 0)
        die("listen");
    held.push_back(fd);
    return fd;
}

int listener6(const char *address, int port, bool v6only)
{
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    const int flag = v6only ? 1 : 0;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &flag, sizeof flag);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(std::uint16_t(port));
    inet_pton(AF_INET6, address, &a.sin6_addr);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) < 0 || listen(fd, 16) < 0)
        die("listen6");
    held.push_back(fd);
    return fd;
}

// A client bound to from:fromPort, connected to to:toPort; returns {client, accepted}.
std::pair<int, int> pair4(int listener, const char *from, int fromPort, const char *to, int toPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in local = v4(from, fromPort);
    const sockaddr_in remote = v4(to, toPort);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) < 0 ||
        connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) < 0)
        die("connect");
    const int accepted = accept(listener, nullptr, nullptr);
    if (accepted < 0)
        die("accept");
    held.push_back(fd);
    held.push_back(accepted);
    return {fd, accepted};
}

} // namespace

int main()
{
    listener4("127.0.0.1", 80);             // port bytes 0x00 0x50
    listener4("127.0.0.1", 50001);          // port bytes 0xC3 0x51
    const int web = listener4("0.0.0.0", 8080);
    pair4(web, "127.0.0.2", 40001, "127.0.0.1", 8080);                 // ESTAB both ways
    const auto half = pair4(web, "127.0.0.1", 40002, "127.0.0.1", 8080);
    shutdown(half.first, SHUT_WR);                                     // FIN_WAIT2 / CLOSE_WAIT
    const auto gone = pair4(web, "127.0.0.1", 40003, "127.0.0.1", 8080);
    close(gone.first);                                                 // the client closes first:
    close(gone.second);                                                // TIME_WAIT on its side
    const int dual = listener6("::", 9000, false);                     // IPv6, dual stack
    pair4(dual, "127.0.0.1", 40004, "127.0.0.1", 9000);                // accepted as ::ffff:127.0.0.1
    const int six = listener6("::1", 9001, true);                      // IPv6 only
    {
        const int fd = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(40005);
        inet_pton(AF_INET6, "::1", &a.sin6_addr);
        if (bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) < 0)
            die("bind6");
        a.sin6_port = htons(9001);
        if (connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) < 0)
            die("connect6");
        held.push_back(fd);
        held.push_back(accept(six, nullptr, nullptr));
    }
    {
        // Bound and never used: kernels from 6.7 list it in a dump of every state, /proc and ss never.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = v4("127.0.0.1", 9002);
        if (bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) < 0)
            die("bind");
        held.push_back(fd);
    }
    usleep(200 * 1000); // the closes and shutdowns settle
    std::puts("ready");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
