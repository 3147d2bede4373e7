#pragma once

#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/icmp/ProbeProtocol.h"
#include "platform/linux/SteadyClock.h"

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <set>
#include <string_view>

// The helper's side of the probe protocol: reads request lines from one descriptor, sends the
// probes through its echo service and writes one answer line per request to another. Anything
// malformed or out of range is refused with a line of its own and sends nothing, and so is a
// probe beyond the waiting limit or the rate (ProbeBudget). When the input
// closes, it ends the event loop as soon as every probe is answered.
class ProbeServer : public QObject {
    Q_OBJECT
public:
    ProbeServer(platform::EchoService &echo, int input, int output, QObject *parent = nullptr);

    // Handles one request line (without its newline).
    void handleLine(std::string_view line);

private:
    void readInput();
    void write(const std::string &text);
    void quitWhenDone();

    platform::EchoService &m_echo;
    int m_output;
    QSocketNotifier m_input;
    platform::probe::LineSplitter m_lines;
    platform::SteadyClock m_clock;
    platform::probe::ProbeBudget m_budget;
    std::set<std::uint32_t> m_waiting;   // tokens of probes sent and not yet answered
    bool m_inputClosed = false;
};
