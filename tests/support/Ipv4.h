#pragma once

#include "platform/IpAddress.h"

#include <arpa/inet.h>

#include <cstdint>

namespace testing_support {

// A dotted IPv4 address in host byte order, as the platform services take it.
inline std::uint32_t ip(const char *dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return ntohl(a.s_addr);
}

// An address of either family from its text ("10.0.0.1", "2001:db8::1"); 0.0.0.0 for other text.
inline platform::IpAddress addr(const char *text)
{
    return platform::IpAddress::fromText(QString::fromLatin1(text)).value_or(platform::IpAddress());
}

} // namespace testing_support
