#pragma once

#include "monitor/info/XPContainer.h"
#include "platform/ProtocolStatistics.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace info {

// The protocol statistics window: the TCP, IP, UDP and ICMP (in and out) counters in five lists
// that refresh four times a second each, rewriting only the values that changed.
class FrmStats : public QWidget {
    Q_OBJECT
public:
    explicit FrmStats(platform::ProtocolStatistics &statistics, QWidget *parent = nullptr);

    // One refresh per list; each timer runs its own.
    void RefreshTcpStats();
    void RefreshIpStats();
    void RefreshUdpStats();
    void RefreshIcmpInStats();
    void RefreshIcmpOutStats();

    QFrame *Frame6;
    std::array<XPContainer *, 5> frames; // TCP, IP, UDP, ICMP in, ICMP out
    QTreeWidget *ListView1; // TCP
    QTreeWidget *ListView2; // IP
    QTreeWidget *ListView3; // UDP
    QTreeWidget *ListView4; // ICMP in
    QTreeWidget *ListView5; // ICMP out
    QLabel *Label1;
    QLabel *Image1;
    QPushButton *Command1;
    QTimer Timer1, Timer2, Timer3, Timer4, Timer5;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void layOut();

    platform::ProtocolStatistics &m_statistics;
    // What each list showed at its last refresh; zero until then.
    platform::TcpStatistics m_tcp;
    platform::IpStatistics m_ip;
    platform::UdpStatistics m_udp;
    platform::IcmpStatistics m_icmpIn;
    platform::IcmpStatistics m_icmpOut;
    // Whether a good reading has filled each list yet (TCP, IP, UDP, ICMP in, ICMP out).
    std::array<bool, 5> m_written{};
};

} // namespace info
