#pragma once

// Plain numbers, no Qt: the probe helper speaks them too.
namespace platform {

// Status numbers of an echo, as the windows know them.
enum EchoStatus : int {
    EchoSuccess = 0,
    EchoDestNetUnreachable = 11002,
    EchoDestHostUnreachable = 11003,
    EchoDestProtocolUnreachable = 11004,
    EchoDestPortUnreachable = 11005,
    EchoNoResources = 11006,
    EchoPacketTooBig = 11009,
    EchoTimedOut = 11010,
    EchoBadRequest = 11011,
    EchoBadRoute = 11012,
    EchoTtlExpiredTransit = 11013,
    EchoTtlExpiredReassembly = 11014,
    EchoParameterProblem = 11015,
    EchoSourceQuench = 11016,
    EchoBadDestination = 11018,
    EchoGeneralFailure = 11050,
};

} // namespace platform
