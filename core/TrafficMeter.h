#pragma once

#include <cstdint>

// Turns successive byte totals into per-second speeds, with top and running-average speeds.
// A sample only sets the baseline (no speed, top or average) when it is the first one, when the
// read behind it failed or came back empty, when the set of interfaces changed (one came or went,
// with all the traffic it ever carried) or when a total went down (counters reset): a speed is
// never computed across such a gap.
class TrafficMeter {
public:
    // Totals in bytes, time in microseconds on a monotonic clock, `interfaceSet` a fingerprint of
    // the interfaces summed. Returns true when speeds were computed from this sample.
    bool sample(bool valid, std::int64_t received, std::int64_t sent, std::int64_t nowMicroseconds,
                std::uint64_t interfaceSet);
    void resetTops() { m_topDownload = m_topUpload = 0; }

    // Bytes per second.
    double downloadSpeed() const { return m_download; }
    double uploadSpeed() const { return m_upload; }
    double topDownload() const { return m_topDownload; }
    double topUpload() const { return m_topUpload; }
    double averageDownload() const { return m_averageDownload; }
    double averageUpload() const { return m_averageUpload; }

private:
    bool m_haveBaseline = false;
    std::int64_t m_received = 0, m_sent = 0, m_time = 0;
    std::uint64_t m_interfaceSet = 0;
    double m_download = 0, m_upload = 0;
    double m_topDownload = 0, m_topUpload = 0;
    double m_averageDownload = 0, m_averageUpload = 0;
};
