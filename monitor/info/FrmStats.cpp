#include "monitor/info/FrmStats.h"

#include "core/Twips.h"
#include "monitor/tools/ToolWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <utility>

namespace info {

namespace {

using namespace platform;
using core::twips;

// The original window's borders and caption bar, in twips.
constexpr int kNonClientWidth = 120;
constexpr int kNonClientHeight = 450;

template <typename S>
using Field = std::int64_t S::*;

template <typename S>
struct Row {
    const char *text;
    Field<S> field;
};

const std::vector<Row<TcpStatistics>> kTcpRows{
    {"Timeout algorithm", &TcpStatistics::rtoAlgorithm},
    {"Minimum timeout", &TcpStatistics::rtoMin},
    {"Maximum timeout", &TcpStatistics::rtoMax},
    {"Maximum connections", &TcpStatistics::maxConn},
    {"Active opens", &TcpStatistics::activeOpens},
    {"Passive opens", &TcpStatistics::passiveOpens},
    {"Failed attempts", &TcpStatistics::attemptFails},
    {"Establised connections reset", &TcpStatistics::estabResets},
    {"Established connections", &TcpStatistics::currEstab},
    {"Segments received", &TcpStatistics::inSegs},
    {"Segment sent", &TcpStatistics::outSegs},
    {"Segments retransmitted", &TcpStatistics::retransSegs},
    {"Incoming errors", &TcpStatistics::inErrs},
    {"Outgoing resets", &TcpStatistics::outRsts},
    {"Cumulative connections", &TcpStatistics::numConns},
};

const std::vector<Row<IpStatistics>> kIpRows{
    {"IP forwarding enabled or disabled", &IpStatistics::forwarding},
    {"Default time-to-live", &IpStatistics::defaultTtl},
    {"Datagrams received", &IpStatistics::inReceives},
    {"Received header errors", &IpStatistics::inHdrErrors},
    {"Received address errors", &IpStatistics::inAddrErrors},
    {"datagrams forwarded", &IpStatistics::forwDatagrams},
    {"datagrams with unknown protocol", &IpStatistics::inUnknownProtos},
    {"received datagrams discarded", &IpStatistics::inDiscards},
    {"received datagrams delivered", &IpStatistics::inDelivers},
    {"outgoing datagrams requested", &IpStatistics::outRequests},
    {"outgoing datagrams discarded", &IpStatistics::routingDiscards},
    {"sent datagrams discarded", &IpStatistics::outDiscards},
    {"datagrams for which no route", &IpStatistics::outNoRoutes},
    {"datagrams for which all frags didn't arrive", &IpStatistics::reasmTimeout},
    {"datagrams requiring reassembly", &IpStatistics::reasmReqds},
    {"successful reassemblies", &IpStatistics::reasmOks},
    {"failed reassemblies", &IpStatistics::reasmFails},
    {"successful fragmentations", &IpStatistics::fragOks},
    {"failed fragmentations", &IpStatistics::fragFails},
    {"datagrams fragmented", &IpStatistics::fragCreates},
    {"number of interfaces on computer", &IpStatistics::numIf},
    {"number of IP address on computer", &IpStatistics::numAddr},
    {"number of routes in routing table", &IpStatistics::numRoutes},
};

const std::vector<Row<UdpStatistics>> kUdpRows{
    {"received datagrams", &UdpStatistics::inDatagrams},
    {"datagrams for which no port", &UdpStatistics::noPorts},
    {"errors on received datagrams", &UdpStatistics::inErrors},
    {"sent datagrams", &UdpStatistics::outDatagrams},
    {"number of entries in UDP listener table", &UdpStatistics::numAddrs},
};

const std::vector<Row<IcmpCounters>> kIcmpRows{
    {"number of messages", &IcmpCounters::msgs},
    {"number of errors", &IcmpCounters::errors},
    {"destination unreachable messages", &IcmpCounters::destUnreachs},
    {"time-to-live exceeded messages", &IcmpCounters::timeExcds},
    {"parameter problem messages", &IcmpCounters::parmProbs},
    {"source quench messages", &IcmpCounters::srcQuenchs},
    {"redirection messages", &IcmpCounters::redirects},
    {"echo requests", &IcmpCounters::echos},
    {"echo replies", &IcmpCounters::echoReps},
    {"timestamp requests", &IcmpCounters::timestamps},
    {"timestamp replies", &IcmpCounters::timestampReps},
    {"address mask requests", &IcmpCounters::addrMasks},
    {"address mask replies", &IcmpCounters::addrMaskReps},
};

// Plain decimal digits, a minus sign for negative values: the counter's true value.
QString valueText(std::int64_t value)
{
    return QString::number(value);
}

template <typename S>
void addRows(QTreeWidget *list, const std::vector<Row<S>> &rows)
{
    for (const Row<S> &row : rows)
    {
        auto *item = new QTreeWidgetItem(QStringList{QString::fromLatin1(row.text), QString()});
        item->setToolTip(0, item->text(0));
        list->addTopLevelItem(item);
    }
}

template <typename S>
void writeAll(QTreeWidget *list, const std::vector<Row<S>> &rows, const S &now, bool &written)
{
    for (int i = 0; i < int(rows.size()); ++i)
        list->topLevelItem(i)->setText(1, valueText(now.*rows[std::size_t(i)].field));
    written = true;
}

// Rewrites the cells whose field differs from the last refresh, then remembers the new reading.
// Until a reading has filled the list (`written`), every cell is written: one whose counter stays
// at the snapshot's zero would otherwise stay empty after a failed first reading.
template <typename S>
void writeChanged(QTreeWidget *list, const std::vector<Row<S>> &rows, const S &now, S &previous, bool &written)
{
    for (int i = 0; i < int(rows.size()); ++i) {
        const Field<S> f = rows[std::size_t(i)].field;
        if (!written || now.*f != previous.*f)
            list->topLevelItem(i)->setText(1, valueText(now.*f));
    }
    previous = now;
    written = true;
}

QPixmap statisticsPicture()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bars[] = {QColor(0x2d, 0x6c, 0xb5), QColor(0x1f, 0x8a, 0x70), QColor(0xe0, 0x7a, 0x1f)};
    const int heights[] = {14, 24, 18};
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(4 + i * 9, 29 - heights[i], 7, heights[i]), bars[i]);
    p.setPen(QPen(QColor(0x13, 0x31, 0x5c), 2));
    p.drawLine(2, 30, 30, 30);
    return picture;
}

} // namespace

FrmStats::FrmStats(ProtocolStatistics &statistics, QWidget *parent)
    : QWidget(parent, Qt::Window), Frame6(new QFrame(this)), ListView1(nullptr), ListView2(nullptr),
      ListView3(nullptr), ListView4(nullptr), ListView5(nullptr), Label1(new QLabel(Frame6)),
      Image1(new QLabel(Frame6)), Command1(new QPushButton(QStringLiteral("Close"), Frame6)), m_statistics(statistics)
{
    setObjectName(QStringLiteral("FrmStats"));
    setWindowTitle(QStringLiteral("Stats"));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(9.75);
    setFont(font);
    tools::ToolWindow::name(Frame6, QStringLiteral("Frame6"));
    Frame6->setGeometry(twips(120), twips(120), twips(11655), twips(6255));

    const char *captions[] = {"TCP Statistics", "IP Statistics", "UDP Statistics", "ICMP Statistics (IN)",
                              "ICMP Statistics (OUT)"};
    const QPoint places[] = {{120, 240}, {3960, 240}, {7800, 240}, {120, 3360}, {3960, 3360}};
    std::array<QTreeWidget *, 5> lists{};
    for (int i = 0; i < 5; ++i) {
        auto *frame = new XPContainer(Frame6);
        frame->setCaption(QString::fromLatin1(captions[i]));
        tools::ToolWindow::name(frame, QStringLiteral("XPContainer%1").arg(i + 1));
        frame->setGeometry(twips(places[i].x()), twips(places[i].y()), twips(3735), twips(2775));
        frames[std::size_t(i)] = frame;

        auto *list = new QTreeWidget(frame);
        tools::ToolWindow::name(list, QStringLiteral("ListView%1").arg(i + 1), QString::fromLatin1(captions[i]));
        list->setColumnCount(2);
        list->setHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setAlternatingRowColors(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setGeometry(twips(120), twips(360), twips(3495), twips(2295));
        // The value takes the room its digits need, the parameter the rest (its full text in a tip).
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lists[std::size_t(i)] = list;
    }
    ListView1 = lists[0];
    ListView2 = lists[1];
    ListView3 = lists[2];
    ListView4 = lists[3];
    ListView5 = lists[4];

    tools::ToolWindow::name(Label1, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("All Stats are updated every .25 sec."));
    Label1->setAlignment(Qt::AlignCenter);
    QFont note(QStringLiteral("Times New Roman"));
    note.setPointSize(12);
    note.setBold(true);
    note.setUnderline(true);
    Label1->setFont(note);
    Label1->setStyleSheet(QStringLiteral("color: #000080;")); // 0x00800000, dark blue
    Label1->setGeometry(twips(7800), twips(3360), twips(3735), twips(375));

    tools::ToolWindow::name(Image1, QStringLiteral("Image1"));
    Image1->setPixmap(statisticsPicture());
    Image1->setGeometry(twips(9480), twips(4080), 32, 32);

    tools::ToolWindow::name(Command1, QStringLiteral("Command1"));
    Command1->setGeometry(twips(10320), twips(5760), twips(1215), twips(375));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    const std::pair<QTimer *, void (FrmStats::*)()> timers[] = {
        {&Timer1, &FrmStats::RefreshTcpStats},    {&Timer2, &FrmStats::RefreshIpStats},
        {&Timer3, &FrmStats::RefreshUdpStats},    {&Timer4, &FrmStats::RefreshIcmpInStats},
        {&Timer5, &FrmStats::RefreshIcmpOutStats},
    };
    for (int i = 0; i < 5; ++i) {
        QTimer *timer = timers[i].first;
        timer->setObjectName(QStringLiteral("Timer%1").arg(i + 1));
        timer->setInterval(250);
        connect(timer, &QTimer::timeout, this, timers[i].second);
        timer->start();
    }

    load();
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void FrmStats::load()
{
    // 11985 x 6945 twips is the outer size; the client is that less borders and caption bar.
    resize(twips(11985 - kNonClientWidth), twips(6945 - kNonClientHeight));
    addRows(ListView1, kTcpRows);
    addRows(ListView2, kIpRows);
    addRows(ListView3, kUdpRows);
    addRows(ListView4, kIcmpRows);
    addRows(ListView5, kIcmpRows);
    // A reading that fails leaves its cells empty; the timers try again, and their first good
    // reading writes every cell.
    if (auto tcp = m_statistics.tcp())
        writeAll(ListView1, kTcpRows, *tcp, m_written[0]);
    if (auto ip = m_statistics.ip())
        writeAll(ListView2, kIpRows, *ip, m_written[1]);
    if (auto udp = m_statistics.udp())
        writeAll(ListView3, kUdpRows, *udp, m_written[2]);
    if (auto icmp = m_statistics.icmp()) {
        writeAll(ListView4, kIcmpRows, icmp->in, m_written[3]);
        writeAll(ListView5, kIcmpRows, icmp->out, m_written[4]);
    }
}

// A refresh whose reading fails changes nothing, not even the remembered reading.
void FrmStats::RefreshTcpStats()
{
    if (auto now = m_statistics.tcp())
        writeChanged(ListView1, kTcpRows, *now, m_tcp, m_written[0]);
}

void FrmStats::RefreshIpStats()
{
    if (auto now = m_statistics.ip())
        writeChanged(ListView2, kIpRows, *now, m_ip, m_written[1]);
}

void FrmStats::RefreshUdpStats()
{
    if (auto now = m_statistics.udp())
        writeChanged(ListView3, kUdpRows, *now, m_udp, m_written[2]);
}

void FrmStats::RefreshIcmpInStats()
{
    if (auto now = m_statistics.icmp()) {
        writeChanged(ListView4, kIcmpRows, now->in, m_icmpIn.in, m_written[3]);
        m_icmpIn = *now;
    }
}

void FrmStats::RefreshIcmpOutStats()
{
    if (auto now = m_statistics.icmp()) {
        writeChanged(ListView5, kIcmpRows, now->out, m_icmpOut.out, m_written[4]);
        m_icmpOut = *now;
    }
}

void FrmStats::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// The design's formulas, in twips of the client area.
void FrmStats::layOut()
{
    const int w = width() * 15, h = height() * 15;
    const int outerWidth = 11655;
    const int outerHeight = h - 100;
    Frame6->setGeometry(twips((w - outerWidth) / 2), 0, twips(outerWidth), twips(outerHeight));
    const int frameHeight = outerHeight / 2 - 275;
    const int listHeight = frameHeight - 350;
    const int lowerTop = frameHeight + 350;
    const int tops[] = {240, 240, 240, lowerTop, lowerTop};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        XPContainer *frame = frames[i];
        frame->setGeometry(frame->x(), twips(tops[i]), frame->width(), twips(frameHeight));
        auto *list = frame->findChild<QTreeWidget *>();
        list->setGeometry(list->x(), list->y(), list->width(), twips(listHeight));
    }
    Label1->move(Label1->x(), twips(lowerTop));
    Image1->move(Image1->x(), twips(lowerTop + 1000));
    Command1->move(Command1->x(), twips(h - 650));
}

} // namespace info
