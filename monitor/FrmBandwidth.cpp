#include "monitor/FrmBandwidth.h"
#include "core/Twips.h"

#include "core/NumberPicture.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Window size: 8865 x 4905 twips at 15 twips per pixel.
constexpr int kWidth = core::twips(8865);
constexpr int kHeight = core::twips(4905);

const QColor kSentColor(0x2f, 0x5f, 0xb3);
const QColor kReceivedColor(0xb8, 0x3b, 0x2e);
const QColor kReferenceColor(0xa4, 0xab, 0xb4);

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleDescription(QLatin1String(name));
    return widget;
}

QLabel *cell(const QString &text, const char *name, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = named(new QLabel(text), name);
    label->setAlignment(align);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Base);
    label->setContentsMargins(6, 2, 6, 2);
    return label;
}

void keepPlaceWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

FrmBandwidth::FrmBandwidth(platform::InterfaceTable &table, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_reader(table)
{
    setObjectName(QStringLiteral("FrmBandwidth"));
    setWindowTitle(QStringLiteral("Tellurate"));
    setFixedSize(kWidth, kHeight);
    buildControls();

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &FrmBandwidth::Timer1_Timer);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1000);
    connect(&Timer2, &QTimer::timeout, this, &FrmBandwidth::Timer2_Timer);

    // Load.
    if (QScreen *s = screen())
        move(s->availableGeometry().topLeft());
    ShowTotals();
    Timer1.start();
    m_previousReceived = m_shownReceived;
    m_previousSent = m_shownSent;
    m_previousSet = m_shownSet;
    Timer2.start();
}

void FrmBandwidth::buildControls()
{
    // The totals as a small ruled table: white cells on a grey ground, one pixel apart.
    auto *table = new QFrame;
    table->setObjectName(QStringLiteral("totalsTable"));
    table->setAutoFillBackground(true);
    QPalette rules = table->palette();
    rules.setColor(QPalette::Window, QColor(0xb4, 0xbe, 0xcc));
    table->setPalette(rules);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);

    lblType = cell(QString(), "lblType");
    QFont bold = lblType->font();
    bold.setBold(true);
    lblType->setFont(bold);
    QPalette header = lblType->palette();
    header.setColor(QPalette::Base, QColor(0xe4, 0xea, 0xf3));
    lblType->setPalette(header);

    Label1 = cell(QStringLiteral("Sent"), "Label1");
    lblSent = cell(QString(), "lblSent", Qt::AlignRight | Qt::AlignVCenter);
    Label3 = cell(QStringLiteral("Bytes"), "Label3");
    Label2 = cell(QStringLiteral("Received"), "Label2");
    lblRecv = cell(QString(), "lblRecv", Qt::AlignRight | Qt::AlignVCenter);
    Label4 = cell(QStringLiteral("Bytes"), "Label4");
    QPalette sentInk = lblSent->palette();
    sentInk.setColor(QPalette::WindowText, Qt::darkBlue);
    lblSent->setPalette(sentInk);
    QPalette receivedInk = lblRecv->palette();
    receivedInk.setColor(QPalette::WindowText, Qt::darkRed);
    lblRecv->setPalette(receivedInk);
    for (QLabel *total : {lblSent, lblRecv}) {
        total->setFont(bold);
        total->setMinimumWidth(130);
    }

    grid->addWidget(lblType, 0, 0, 1, 3);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(lblSent, 1, 1);
    grid->addWidget(Label3, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(lblRecv, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->setColumnStretch(1, 1);

    // Speeds of the last second.
    auto *speeds = new QGridLayout;
    speeds->setHorizontalSpacing(10);
    Label7 = named(new QLabel(QStringLiteral("Estimated Download Speed")), "Label7");
    Label9 = named(new QLabel(QStringLiteral("0 KB")), "Label9");
    Label8 = named(new QLabel(QStringLiteral("Estimated Upload Speed")), "Label8");
    Label10 = named(new QLabel(QStringLiteral("0 KB")), "Label10");
    for (QLabel *value : {Label9, Label10}) {
        value->setFont(bold);
        value->setMinimumWidth(70);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    speeds->addWidget(Label7, 0, 0);
    speeds->addWidget(Label9, 0, 1);
    speeds->addWidget(Label8, 1, 0);
    speeds->addWidget(Label10, 1, 1);

    Frame1 = named(new QGroupBox(QStringLiteral("Chart Options")), "Frame1");
    Option1 = named(new QRadioButton(QStringLiteral("2D")), "Option1");
    Option2 = named(new QRadioButton(QStringLiteral("3D")), "Option2");
    Option1->setChecked(true);
    auto *options = new QHBoxLayout(Frame1);
    options->addWidget(Option1);
    options->addWidget(Option2);
    options->addStretch(1);
    connect(Option1, &QRadioButton::clicked, this, &FrmBandwidth::Option_Click);
    connect(Option2, &QRadioButton::clicked, this, &FrmBandwidth::Option_Click);

    auto *right = new QVBoxLayout;
    right->addLayout(speeds);
    right->addWidget(Frame1);

    auto *top = new QHBoxLayout;
    top->addWidget(table, 1);
    top->addSpacing(8);
    top->addLayout(right);

    MSChart1 = named(new CChart, "MSChart1");
    MSChart1->setCaption(QStringLiteral("Last second, bytes"));
    MSChart1->setRowCount(1);
    MSChart1->setColumnCount(3);
    MSChart1->setColumnLabel(1, QStringLiteral("Sent - 0"));
    MSChart1->setColumnLabel(2, QStringLiteral("Received - 0"));
    MSChart1->setValue(1, 3, kReferenceBytes);
    MSChart1->setColumnColor(1, kSentColor);
    MSChart1->setColumnColor(2, kReceivedColor);
    MSChart1->setColumnColor(3, kReferenceColor);

    MSChart2 = named(new CChart, "MSChart2");
    MSChart2->setCaption(QStringLiteral("Sent per second"));
    MSChart2->setColumnColor(1, kSentColor);
    MSChart3 = named(new CChart, "MSChart3");
    MSChart3->setCaption(QStringLiteral("Received per second"));
    MSChart3->setColumnColor(1, kReceivedColor);
    for (CChart *history : {MSChart2, MSChart3}) {
        history->setRowCount(kHistory);
        history->setColumnCount(1);
        for (int row = 1; row <= kHistory; ++row)
            history->setRowLabel(row, row == kHistory ? QStringLiteral("now") : QStringLiteral("-%1 s").arg(kHistory - row));
    }

    auto *charts = new QHBoxLayout;
    charts->setSpacing(6);
    for (CChart *chart : {MSChart1, MSChart2, MSChart3}) {
        chart->setAccessibleName(chart->caption());
        chart->setChartType(ChartType::Bar2D);
        charts->addWidget(chart, 1);
    }
    MSChart2->setChartType(ChartType::Area2D);
    MSChart3->setChartType(ChartType::Area2D);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(8);
    page->addLayout(top);
    page->addLayout(charts, 1);

    for (QWidget *w : std::initializer_list<QWidget *>{MSChart1, MSChart2, MSChart3, Frame1, Option1, Option2})
        keepPlaceWhenHidden(w);
    setChartsVisible(false);
}

void FrmBandwidth::setChartsVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{MSChart1, MSChart2, MSChart3, Frame1, Option1, Option2})
        w->setVisible(visible);
}

QString FrmBandwidth::typeName(int interfaceType)
{
    switch (interfaceType) {
    case platform::IfTypeEthernet: return QStringLiteral("Ethernet");
    case platform::IfTypeFddi: return QStringLiteral("FDDI");
    case platform::IfTypeLoopback: return QStringLiteral("Loopback");
    case platform::IfTypeOther: return QStringLiteral("Other");
    case platform::IfTypePpp: return QStringLiteral("PPP");
    case platform::IfTypeSlip: return QStringLiteral("SLIP");
    case platform::IfTypeTokenRing: return QStringLiteral("TokenRing");
    default: return QString();
    }
}

QString FrmBandwidth::kilobytesText(std::int64_t bytes)
{
    return core::formatNumber(static_cast<double>(bytes) / 1024.0, QStringLiteral("0.##")) + QStringLiteral(" KB");
}

void FrmBandwidth::ShowTotals()
{
    const auto interfaces = m_reader.Interfaces();
    // A read that failed says nothing about the totals: keep showing the last ones, so the next
    // chart refresh does not count the whole total as one second's growth.
    if (!m_reader.lastReadOk())
        return;
    if (const auto first = interfaces->Item(1)) {
        const QString name = typeName(first->InterfaceType);
        if (!name.isEmpty())
            lblType->setText(name);
    }
    const QString picture = QStringLiteral("###,###,###,###");
    lblRecv->setText(core::formatNumber(static_cast<double>(m_reader.BytesReceived()), picture).trimmed());
    lblSent->setText(core::formatNumber(static_cast<double>(m_reader.BytesSent()), picture).trimmed());
    // What the labels now show, as numbers: an empty label (a total of 0) is 0.
    m_shownReceived = lblRecv->text().isEmpty() ? 0 : m_reader.BytesReceived();
    m_shownSent = lblSent->text().isEmpty() ? 0 : m_reader.BytesSent();
    m_shownSet = interfaces->SetKey();
}

void FrmBandwidth::Timer1_Timer() { ShowTotals(); }

void FrmBandwidth::Timer2_Timer()
{
    setChartsVisible(true);

    // Growth since the last refresh on the totals as shown; an empty total now means no growth.
    // Totals over another set of interfaces (one came with all its past traffic, or went), or a
    // total that went down (counters reset), are no growth either: no spike, no negative bar.
    const bool comparable = m_shownSet == m_previousSet;
    const auto growth = [comparable](std::int64_t shown, std::int64_t previous) -> std::int64_t {
        return shown == 0 || !comparable || shown < previous ? 0 : shown - previous;
    };
    const std::int64_t r = growth(m_shownReceived, m_previousReceived);
    const std::int64_t s = growth(m_shownSent, m_previousSent);

    Label9->setText(kilobytesText(r));
    Label10->setText(kilobytesText(s));

    MSChart1->setRowCount(1);
    MSChart1->setColumnCount(3);
    MSChart1->setColumnLabel(1, QStringLiteral("Sent - %1").arg(s));
    MSChart1->setValue(1, 1, static_cast<double>(s));
    MSChart1->setColumnLabel(2, QStringLiteral("Received - %1").arg(r));
    MSChart1->setValue(1, 2, static_cast<double>(r));
    MSChart1->setValue(1, 3, kReferenceBytes);

    auto push = [](std::array<std::int64_t, kHistory> &history, std::int64_t sample, CChart *chart) {
        std::shift_left(history.begin(), history.end(), 1);
        history.back() = sample;
        chart->setRowCount(kHistory);
        chart->setColumnCount(1);
        for (int row = 1; row <= kHistory; ++row)
            chart->setValue(row, 1, static_cast<double>(history[row - 1]));
    };
    push(m_historyA, s, MSChart2);
    push(m_historyB, r, MSChart3);

    m_previousReceived = m_shownReceived;
    m_previousSent = m_shownSent;
    m_previousSet = m_shownSet;
}

void FrmBandwidth::Option_Click()
{
    const bool flat = Option1->isChecked();
    MSChart1->setChartType(flat ? ChartType::Bar2D : ChartType::Bar3D);
    MSChart2->setChartType(flat ? ChartType::Area2D : ChartType::Area3D);
    MSChart3->setChartType(flat ? ChartType::Area2D : ChartType::Area3D);
}

void FrmBandwidth::closeEvent(QCloseEvent *event)
{
    Timer1.stop();
    Timer2.stop();
    QWidget::closeEvent(event);
}
