#pragma once

// A raw ICMP or ICMPv6 socket sees every message of its family that reaches the host. This
// filter keeps only what can answer an echo request: echo replies and the error types that
// quote a request. Neighbour discovery and the rest stay in the kernel. Libc only, for the
// probe helper as well.
namespace platform::wire {

// family: AF_INET or AF_INET6. 0, or the errno of the failed setsockopt.
int setRawEchoFilter(int fd, int family);

} // namespace platform::wire
