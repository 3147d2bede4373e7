#include "platform/linux/sockets/SocketErrors.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

TEST(SocketErrors, LinuxErrorsTakeTheNumbersTheWindowsKnow)
{
    const std::pair<int, int> table[] = {
        {EADDRINUSE, 10048},   {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065}, {EACCES, 10013},       {EPERM, 10013},     {EADDRNOTAVAIL, 10049},
        {EINVAL, 10022},       {ECONNRESET, 10054},   {EMFILE, 10024},    {ENOBUFS, 10055},
        {EAGAIN, 10035},
    };
    for (const auto &[error, number] : table) {
        const platform::Error e = platform::socketErrorFor(error);
        EXPECT_EQ(e.code, number) << std::strerror(error);
        EXPECT_FALSE(e.message.isEmpty()) << number;
    }
    // Anything else keeps its own number and the system's words for it.
    const platform::Error other = platform::socketErrorFor(EPROTO);
    EXPECT_EQ(other.code, EPROTO);
    EXPECT_EQ(other.message, QString::fromLocal8Bit(std::strerror(EPROTO)));
}
