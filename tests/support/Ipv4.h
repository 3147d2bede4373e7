#pragma once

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

} // namespace testing_support
