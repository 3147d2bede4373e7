// A link with a fixed delay between two network namespaces, for a kernel without netem: a TUN device
// in each (named by the bench), and every packet that leaves one enters the other DELAY_MS later.
// Also the two ends of a timed TCP transfer.
//
//   delay_line link NS_A DEV_A NS_B DEV_B DELAY_MS   runs until killed; prints "ready" once both exist
//   delay_line receive PORT BYTES                    accepts one connection, reads BYTES, prints the
//                                                     seconds from the end of the first 64 KiB to the
//                                                     last byte
//   delay_line send ADDRESS PORT BYTES PAUSE_MS      connects, sends the first 64 KiB, waits PAUSE_MS
//                                                     (the bench reads the window the fresh connection
//                                                     advertises after it), then sends the rest
// Addresses are those the bench gives its namespaces; nothing here resolves a name.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int openTun(const char *ns, const char *name)
{
    const int nsFd = ::open((std::string("/run/netns/") + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || ::setns(nsFd, CLONE_NEWNET) != 0)
        return -1;
    ::close(nsFd);
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    return ::ioctl(fd, TUNSETIFF, &request) == 0 ? fd : -1;
}

struct Packet {
    Clock::time_point due;
    std::vector<char> bytes;
};

int runLink(char **argv)
{
    const int fds[2] = {openTun(argv[2], argv[3]), openTun(argv[4], argv[5])};
    if (fds[0] < 0 || fds[1] < 0) {
        std::perror("delay_line: tun");
        return 1;
    }
    const auto delay = std::chrono::milliseconds(std::atoi(argv[6]));
    std::printf("ready\n");
    std::fflush(stdout);
    std::deque<Packet> queues[2]; // queues[i]: read from fds[i], due for the other end
    std::vector<char> buffer(65536);
    while (true) {
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        for (int i = 0; i < 2; ++i) {
            while (!queues[i].empty() && queues[i].front().due <= now) {
                const Packet &p = queues[i].front();
                (void)::write(fds[1 - i], p.bytes.data(), p.bytes.size());
                queues[i].pop_front();
            }
            if (!queues[i].empty()) {
                const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(queues[i].front().due - now).count()) + 1;
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        pollfd polls[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(polls, 2, timeout) < 0)
            return 1;
        for (int i = 0; i < 2; ++i) {
            if (!(polls[i].revents & POLLIN))
                continue;
            for (int n = 0; n < 256; ++n) {
                const ssize_t got = ::read(fds[i], buffer.data(), buffer.size());
                if (got <= 0)
                    break;
                queues[i].push_back({Clock::now() + delay, std::vector<char>(buffer.begin(), buffer.begin() + got)});
            }
        }
    }
}

int runReceive(char **argv)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(std::atoi(argv[2])));
    if (::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(server, 1) != 0) {
        std::perror("delay_line: listen");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const int peer = ::accept(server, nullptr, nullptr);
    const long long wanted = std::atoll(argv[3]);
    long long got = 0;
    std::vector<char> buffer(1 << 16);
    Clock::time_point first{};
    while (got < wanted) {
        const ssize_t n = ::read(peer, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        got += n;
        if (first == Clock::time_point{} && got >= 65536)
            first = Clock::now();
    }
    std::printf("%.3f\n", std::chrono::duration<double>(Clock::now() - first).count());
    return got == wanted ? 0 : 1;
}

int runSend(char **argv)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(std::atoi(argv[3])));
    if (::inet_pton(AF_INET, argv[2], &address.sin_addr) != 1 ||
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("delay_line: connect");
        return 1;
    }
    std::vector<char> buffer(1 << 16, 'x');
    const long long total = std::atoll(argv[4]);
    const long long first = std::min<long long>(total, static_cast<long long>(buffer.size()));
    for (long long sent = 0; sent < total;) {
        const long long upTo = sent < first ? first : total;
        const ssize_t n = ::write(s, buffer.data(), std::size_t(std::min<long long>(upTo - sent, first)));
        if (n <= 0)
            return 1;
        sent += n;
        if (sent == first)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
    }
    ::shutdown(s, SHUT_WR);
    char sink[256];
    while (::read(s, sink, sizeof sink) > 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "link" && argc == 7)
        return runLink(argv);
    if (mode == "receive" && argc == 4)
        return runReceive(argv);
    if (mode == "send" && argc == 6)
        return runSend(argv);
    std::fprintf(stderr, "usage: delay_line link NS_A DEV_A NS_B DEV_B DELAY_MS | receive PORT BYTES | "
                         "send ADDRESS PORT BYTES PAUSE_MS\n");
    return 2;
}
