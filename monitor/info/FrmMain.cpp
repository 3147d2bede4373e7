#include "monitor/info/FrmMain.h"

#include "core/Twips.h"
#include "monitor/tools/ToolWindow.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>

#include <algorithm>

namespace info {

namespace {

using core::twips;

// Captions start just inside the frame's ring (twips): the longest need all the room there is.
constexpr int kLabelLeft = 30;

QFont captionFont()
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    return f;
}

QString flagText(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Keeps Enter from a combo's text: an editable combo takes Enter on a text that names one of its
// entries as the choice of that entry, and the text of these combos is only ever typed, never read.
class IgnoreEnter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString FrmMain::adapterTypeText(int type)
{
    switch (type) {
    case 6: return QStringLiteral("Ethernet adapter ");
    case 9: return QStringLiteral("Token Ring adapter ");
    case 15: return QStringLiteral("FDDI adapter ");
    case 23: return QStringLiteral("PPP adapter");
    case 24: return QStringLiteral("Loopback adapter ");
    case 28: return QStringLiteral("Slip adapter ");
    default: return QStringLiteral("Other adapter ");
    }
}

QString FrmMain::nodeTypeText(int nodeType)
{
    switch (nodeType) {
    case 1: return QStringLiteral("Broadcast");
    case 2: return QStringLiteral("Peer to peer");
    case 4: return QStringLiteral("Mixed");
    case 8: return QStringLiteral("Hybrid");
    default: return QStringLiteral("Unknown node type");
    }
}

// Upper-case hexadecimal bytes without leading zeros, joined by "-": 00-0A-95 shows as 0-A-95.
// Longer addresses (InfiniBand has 20 bytes) show their first 8.
QString FrmMain::hardwareAddressText(const QByteArray &address)
{
    QStringList bytes;
    for (qsizetype i = 0; i < std::min<qsizetype>(address.size(), 8); ++i)
        bytes << QString::number(static_cast<unsigned char>(address[i]), 16).toUpper();
    return bytes.join(QLatin1Char('-'));
}

// In the local time zone, with the user's day and month names: "Wed, Dec 31, 1969 04:00:00 pm".
QString FrmMain::leaseTimeText(std::int64_t secondsSince1970)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime),
                              QStringLiteral("ddd, MMM dd, yyyy hh:mm:ss ap"));
}

FrmMain::FrmMain(platform::NetworkConfiguration &configuration, QWidget *parent)
    : QWidget(parent, Qt::Window), Frame3(new QFrame(this)), Frame1(new XPContainer(Frame3)),
      Frame2(new XPContainer(Frame3)), m_configuration(configuration)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("TCP/IP Configuration"));
    tools::ToolWindow::name(Frame3, QStringLiteral("Frame3"));
    Frame3->setGeometry(twips(120), 0, twips(6135), twips(8055));
    tools::ToolWindow::name(Frame1, QStringLiteral("Frame1"));
    Frame1->setCaption(QStringLiteral("-Adapter Information-"));
    Frame1->setGeometry(twips(120), twips(240), twips(5895), twips(4815));
    tools::ToolWindow::name(Frame2, QStringLiteral("Frame2"));
    Frame2->setCaption(QStringLiteral("- Fixed Information -"));
    Frame2->setGeometry(twips(120), twips(5160), twips(5895), twips(2775));

    int labels = 0;
    // A right-aligned caption from `left` to just before the control (twips).
    const auto caption = [&](QWidget *frame, const char *text, QWidget *control, int left) {
        auto *label = new QLabel(QString::fromLatin1(text), frame);
        tools::ToolWindow::name(label, QStringLiteral("Label%1").arg(++labels));
        label->setFont(captionFont());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setBuddy(control);
        const QRect c = control->geometry();
        label->setGeometry(twips(left), c.y(), c.x() - twips(left) - 3, c.height());
    };
    const auto box = [&](QWidget *frame, const char *name, const char *text, QRect place, int labelLeft = kLabelLeft) {
        auto *edit = new QLineEdit(frame);
        tools::ToolWindow::name(edit, QString::fromLatin1(name), QString::fromLatin1(text));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        edit->setGeometry(twips(place.x()), twips(place.y()), twips(place.width()), twips(place.height()));
        caption(frame, text, edit, labelLeft);
        return edit;
    };
    const auto combo = [&](QWidget *frame, const char *name, const char *text, QRect place) {
        auto *c = new QComboBox(frame);
        tools::ToolWindow::name(c, QString::fromLatin1(name), QString::fromLatin1(text));
        c->setEditable(true); // a drop-down combo: its text accepts typing, which nothing reads
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr); // a completion would choose the entry it completes to
        c->lineEdit()->installEventFilter(new IgnoreEnter(c));
        c->setFont(captionFont());
        c->setGeometry(twips(place.x()), twips(place.y()), twips(place.width()), twips(place.height()));
        caption(frame, text, c, kLabelLeft);
        return c;
    };

    Combo1 = combo(Frame1, "Combo1", "Adapter", {2100, 300, 3465, 345});
    Text12 = box(Frame1, "Text12", "Adapter Type", {2085, 720, 3135, 285});
    Text1 = box(Frame1, "Text1", "Adapter Address", {2085, 1080, 3135, 285});
    Text2 = box(Frame1, "Text2", "IP Address", {2085, 1440, 3135, 285});
    Text3 = box(Frame1, "Text3", "Subnet Mask", {2085, 1800, 3135, 285});
    Text4 = box(Frame1, "Text4", "Default Gateway", {2085, 2160, 3135, 285});
    Text5 = box(Frame1, "Text5", "DHCP Server", {2085, 2520, 3135, 285});
    Text6 = box(Frame1, "Text6", "Primary WINS Server", {2085, 2880, 3135, 285});
    Text7 = box(Frame1, "Text7", "Secondary WINS Server", {2085, 3240, 3135, 285});
    Text8 = box(Frame1, "Text8", "Lease Obtained", {2085, 3600, 3135, 285});
    Text9 = box(Frame1, "Text9", "Lease Expires", {2085, 3960, 3135, 285});
    Text11 = box(Frame1, "Text11", "DHCP Enabled?", {2085, 4320, 975, 285});

    Text10 = box(Frame2, "Text10", "Host Name", {1920, 360, 3135, 285});
    Text13 = box(Frame2, "Text13", "Node Type", {1920, 720, 3135, 285});
    Text13->setReadOnly(false); // accepts typing; nothing reads it
    Text14 = box(Frame2, "Text14", "NetBIOS Scope ID", {1920, 1080, 3135, 285});
    Combo2 = combo(Frame2, "Combo2", "DNS Servers", {1920, 1440, 3465, 345});
    Text15 = box(Frame2, "Text15", "IP Routing Enabled?", {1920, 1920, 735, 285});
    Text16 = box(Frame2, "Text16", "WINS Proxy Enabled?", {4680, 1920, 735, 285}, 2700);
    Text17 = box(Frame2, "Text17", "NetBIOS Resolution Uses DNS?", {3720, 2280, 735, 285});

    connect(Combo1, &QComboBox::activated, this, &FrmMain::selectAdapter);
    connect(&m_leases, &QFutureWatcher<bool>::finished, this, [this] {
        if (m_leases.future().resultCount() > 0 && m_leases.result())
            selectAdapter(m_adapterShown);
    });

    load();
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void FrmMain::load()
{
    // The frame with a margin around it.
    resize(twips(6135 + 240), twips(8055 + 120));

    // Without the host-wide parameters nothing is read: the window stays empty.
    const auto fixed = m_configuration.fixedInformation();
    if (!fixed)
        return;
    Text10->setText(fixed->hostName);
    Combo2->addItems(fixed->dnsServers);
    Combo2->setCurrentIndex(fixed->dnsServers.isEmpty() ? -1 : 0);
    Text13->setText(nodeTypeText(fixed->nodeType));
    Text14->setText(fixed->scopeId);
    Text15->setText(flagText(fixed->enableRouting));
    Text16->setText(flagText(fixed->enableProxy));
    Text17->setText(flagText(fixed->enableDns));

    const auto adapters = m_configuration.adapters();
    if (!adapters || adapters->empty())
        return;
    QStringList names;
    for (const platform::AdapterInformation &a : *adapters)
        names << a.description;
    Combo1->addItems(names);
    Combo1->setCurrentIndex(0);
    selectAdapter(0);
    m_leases.setFuture(m_configuration.refreshLeases(names));
}

void FrmMain::selectAdapter(int index)
{
    // The adapters are read afresh; a failed read leaves the boxes as they were.
    const auto adapters = m_configuration.adapters();
    if (!adapters || adapters->empty() || index < 0)
        return;
    m_adapterShown = index;
    // The set may have shrunk since the list was filled: then the last one.
    const platform::AdapterInformation &a = (*adapters)[std::min<std::size_t>(std::size_t(index), adapters->size() - 1)];
    Text12->setText(adapterTypeText(a.type));
    Text1->setText(hardwareAddressText(a.address));
    Text11->setText(flagText(a.dhcpEnabled));
    // With several addresses the boxes show the last.
    Text2->setText(a.addresses.empty() ? QString() : a.addresses.back().address);
    Text3->setText(a.addresses.empty() ? QString() : a.addresses.back().mask);
    Text4->setText(a.gateway);
    Text5->setText(a.dhcpServer);
    Text6->setText(a.primaryWinsServer);
    Text7->setText(a.secondaryWinsServer);
    if (a.leaseObtained != 0) {
        Text8->setText(leaseTimeText(a.leaseObtained));
        Text9->setText(a.leaseExpires != 0 ? leaseTimeText(a.leaseExpires) : QString()); // 0: never expires
    } else {
        Text8->clear();
        Text9->clear();
    }
}

void FrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Frame3->move((width() - Frame3->width()) / 2, (height() - Frame3->height()) / 2);
}

} // namespace info
