#include "core/TrafficMeter.h"

bool TrafficMeter::sample(bool valid, std::int64_t received, std::int64_t sent, std::int64_t nowMicroseconds,
                          std::uint64_t interfaceSet)
{
    const bool usable = valid && m_haveBaseline && interfaceSet == m_interfaceSet && received >= m_received &&
                        sent >= m_sent && nowMicroseconds > m_time;
    if (usable) {
        const double seconds = double(nowMicroseconds - m_time) / 1e6;
        m_download = double(received - m_received) / seconds;
        m_upload = double(sent - m_sent) / seconds;
        if (m_topDownload < m_download)
            m_topDownload = m_download;
        if (m_topUpload < m_upload)
            m_topUpload = m_upload;
        m_averageDownload = (m_download + m_averageDownload) / 2;
        m_averageUpload = (m_upload + m_averageUpload) / 2;
    }
    m_haveBaseline = valid;
    if (valid) {
        m_received = received;
        m_sent = sent;
        m_time = nowMicroseconds;
        m_interfaceSet = interfaceSet;
    }
    return usable;
}
