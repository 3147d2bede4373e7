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

TEST(SocketErrors, ARefusedBindHintsAtWhatItTakesOnlyBelowTheUnprivilegedStart)
{
    const QString hint1024 = "Permission denied: ports below 1024 need root or the CAP_NET_BIND_SERVICE capability";
    struct Case {
        int error, port, start;
        QString message;
    };
    const Case cases[] = {
        {EACCES, 139, 1024, hint1024},
        {EACCES, 1023, 1024, hint1024},
        {EACCES, 1024, 1024, "Permission denied"}, // refused for another reason
        {EACCES, 8080, 1024, "Permission denied"},
        {EACCES, 1500, 2000, "Permission denied: ports below 2000 need root or the CAP_NET_BIND_SERVICE capability"},
        {EACCES, 80, 0, "Permission denied"},
        {EADDRINUSE, 139, 1024, "Address in use"},
    };
    for (const Case &c : cases) {
        const platform::Error e = platform::bindErrorFor(c.error, c.port, c.start);
        EXPECT_EQ(e.code, platform::socketErrorFor(c.error).code) << c.port;
        EXPECT_EQ(e.message, c.message) << c.port << " " << c.start;
    }
}
