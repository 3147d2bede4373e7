#include "monitor/frmBandwidth1.h"
#include "core/FigureLabel.h"
#include "core/Twips.h"

#include "core/NumberPicture.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

const QString kTotalPicture = QStringLiteral("###,###,###,###,##0 KB");
const QString kSpeedPicture = QStringLiteral("###,###,###,###,#0.#0 Kb/S");

// The figures change every tick: labels that shape a new text once and paint from that.
QLabel *boxedValue(const QString &name)
{
    auto *label = new core::FigureLabel;
    label->setObjectName(name);
    label->setAccessibleDescription(name);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(140);
    label->setContentsMargins(4, 1, 4, 1);
    label->setSelectable(true);
    return label;
}

QLabel *named(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    label->setAccessibleDescription(name);
    return label;
}

// The setting's leading number, rounded half away from zero; 0 when the text has none.
int leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([-+]?(\d+\.?\d*|\.\d+)))"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return 0;
    const double value = std::round(match.captured(1).toDouble());
    return int(std::clamp(value, -1e9, 1e9));
}

// A current speed in the unit it is shown in: the unit follows the value as it will be shown, so
// 1023.6 B/s, which shows as 1024 bytes, is "1.00 KBS ".
QString currentSpeedText(double bytesPerSecond)
{
    if (std::round(bytesPerSecond) >= 1024)
        return core::formatNumber(bytesPerSecond / 1024, QStringLiteral("0.#0 KBS "));
    return core::formatNumber(bytesPerSecond, QStringLiteral("0 BS "));
}

} // namespace

frmBandwidth1::frmBandwidth1(platform::InterfaceTable &table, platform::SettingsStore &settings,
                             platform::MonotonicClock &clock, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_clock(clock), m_reader(table),
      m_scaled(core::clsLineGraph::kPoints)
{
    setObjectName(QStringLiteral("frmBandwidth1"));
    buildUi();

    // Load: a graph of 100 zeros, the line graph bound to the picture box, the interface list.
    m_graph.PictureBox = PIC1;
    m_graph.DataCollection = &m_scaled.series();
    m_graph.PicBackground = QColor(0, 0, 0);
    m_graph.PicForeground = QColor(0, 255, 0);
    m_graph.BorderColor = QColor(255, 0, 0);
    m_graph.BorderSize = 0;
    m_graph.GridColor = QColor(0, 128, 128);
    m_graph.GridVisible = true;

    fillConnectionList(*m_reader.Interfaces());
    m_reader.watchLinkChanges(); // a tick reads the counters alone until a link changes
    selectSavedEntry();
    lblScale->setText(scaleText());
    lblScale->adjustSize();

    tmrUpdate.setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate.setInterval(100);
    tmrUpdate.setSingleShot(true); // restarted at the end of each tick: ticks never overlap
    connect(&tmrUpdate, &QTimer::timeout, this, &frmBandwidth1::pollTick);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(2000);
    connect(&Timer1, &QTimer::timeout, this, &frmBandwidth1::topSpeedReset);
    tmrUpdate.start();
    Timer1.start();
}

void frmBandwidth1::buildUi()
{
    setWindowTitle(QStringLiteral("Tellurate"));
    m_liveTitle = new core::LiveWindowTitle(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(core::twips(8475), core::twips(6945));
    if (QScreen *s = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: the program's title and the header links.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    header->setAutoFillBackground(true);
    header->setStyleSheet(QStringLiteral(
        "#header { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0b2545, stop:1 #13315c); }"
        "#header QLabel { color: white; }"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    auto *title = new QLabel(QStringLiteral("Tellurate "));
    title->setObjectName(QStringLiteral("lblProgramTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    headerRow->addWidget(title);
    headerRow->addStretch();
    m_headerLinks = new QHBoxLayout;
    m_headerLinks->setSpacing(14);
    headerRow->addLayout(m_headerLinks);
    root->addWidget(header);

    auto *topBarWidget = new QWidget;
    topBarWidget->setObjectName(QStringLiteral("topBar"));
    topBarWidget->setStyleSheet(QStringLiteral("#topBar { background: #dde6f0; border-bottom: 1px solid #b8c4d2; } #topBar QLabel { color: #1a4f8b; }"));
    m_topBar = new QHBoxLayout(topBarWidget);
    m_topBar->setContentsMargins(12, 4, 12, 4);
    m_topBar->setSpacing(18);
    m_topBar->addStretch();
    root->addWidget(topBarWidget);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 8, 8);
    root->addLayout(body, 1);

    auto *sideBarWidget = new QWidget;
    sideBarWidget->setObjectName(QStringLiteral("sideBar"));
    sideBarWidget->setFixedWidth(140);
    sideBarWidget->setStyleSheet(QStringLiteral("#sideBar { background: #eef2f7; border-right: 1px solid #c9d3df; } #sideBar QLabel { color: #1a4f8b; }"));
    m_sideBar = new QVBoxLayout(sideBarWidget);
    m_sideBar->setContentsMargins(8, 10, 8, 10);
    m_sideBar->setSpacing(8);
    m_sideBar->addStretch();
    body->addWidget(sideBarWidget);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(10, 8, 0, 0);
    body->addLayout(main, 1);

    // Totals and current speeds: a caption above each boxed value.
    auto *figures = new QGridLayout;
    figures->setHorizontalSpacing(10);
    figures->setVerticalSpacing(2);
    lblRecv = boxedValue(QStringLiteral("lblRecv"));
    lblSent = boxedValue(QStringLiteral("lblSent"));
    lblDSpeed = boxedValue(QStringLiteral("lblDSpeed"));
    lblUSpeed = boxedValue(QStringLiteral("lblUSpeed"));
    const auto place = [figures](const QString &caption, QLabel *value, int row, int column) {
        auto *label = new QLabel(caption);
        label->setBuddy(value);
        figures->addWidget(label, row, column);
        figures->addWidget(value, row + 1, column);
    };
    place(QStringLiteral(" Received bytes"), lblRecv, 0, 0);
    place(QStringLiteral(" Download speed"), lblDSpeed, 0, 1);
    place(QStringLiteral(" Sent bytes"), lblSent, 2, 0);
    place(QStringLiteral(" Upload speed"), lblUSpeed, 2, 1);
    main->addLayout(figures);

    auto *connection = new QHBoxLayout;
    auto *caption = named(new QLabel(QStringLiteral(" Connection type :")), QStringLiteral("Label1"));
    cboConnectionType = new QComboBox;
    cboConnectionType->setObjectName(QStringLiteral("cboConnectionType"));
    cboConnectionType->setAccessibleDescription(QStringLiteral("cboConnectionType"));
    cboConnectionType->setAccessibleName(QStringLiteral("Connection type"));
    cboConnectionType->setEditable(false);
    cboConnectionType->setMinimumWidth(150);
    caption->setBuddy(cboConnectionType);
    lblType = named(new QLabel(QStringLiteral("TokenRing ")), QStringLiteral("lblType"));
    QFont bold = lblType->font();
    bold.setBold(true);
    lblType->setFont(bold);
    connection->addWidget(caption);
    connection->addWidget(cboConnectionType);
    connection->addWidget(lblType, 1);
    main->addLayout(connection);

    PIC1 = new core::PictureBox;
    PIC1->setObjectName(QStringLiteral("PIC1"));
    PIC1->setAccessibleDescription(QStringLiteral("PIC1"));
    PIC1->setAccessibleName(QStringLiteral("Download speed graph"));
    PIC1->setFixedSize(core::twips(5685), core::twips(1750));
    lblScale = new core::FigureLabel(QString(), PIC1);
    lblScale->setObjectName(QStringLiteral("lblScale"));
    lblScale->setAccessibleDescription(QStringLiteral("lblScale"));
    // Painted over the graph at every repaint of the graph: a palette and a font, not a style
    // sheet, keep that paint cheap.
    QPalette scalePalette = lblScale->palette();
    scalePalette.setColor(QPalette::WindowText, QColor(0x7f, 0xd7, 0xd7));
    lblScale->setPalette(scalePalette);
    QFont scaleFont = lblScale->font();
    scaleFont.setPointSize(8);
    lblScale->setFont(scaleFont);
    lblScale->move(4, 2);
    main->addWidget(PIC1);

    auto *speeds = new QVBoxLayout;
    speeds->setSpacing(1);
    const auto figure = [](const char *text) { return new core::FigureLabel(QLatin1String(text)); };
    lblDownloadSpeedTop = named(figure("Top download speed:"), QStringLiteral("lblDownloadSpeedTop"));
    lblUploadSpeedTop = named(figure("Top upload speed:"), QStringLiteral("lblUploadSpeedTop"));
    lblDownloadSpeedAverage = named(figure("Average download speed:"), QStringLiteral("lblDownloadSpeedAverage"));
    lblUploadSpeedAverage = named(figure("Average upload speed:"), QStringLiteral("lblUploadSpeedAverage"));
    for (QLabel *label : {lblDownloadSpeedTop, lblUploadSpeedTop, lblDownloadSpeedAverage, lblUploadSpeedAverage})
        speeds->addWidget(label);
    main->addLayout(speeds);
    main->addStretch();
}

void frmBandwidth1::holdValueSizes()
{
    // The figures change every tick. A label whose size follows its text makes each new value
    // lay the whole window out again (and the selectable ones measure their text through a
    // rich-text document): they keep the size the layout gave them when the window was first
    // shown, with the navigation's links in place.
    if (m_valueSizesHeld)
        return;
    m_valueSizesHeld = true;
    layout()->activate();
    for (QLabel *label : {lblRecv, lblSent, lblDSpeed, lblUSpeed, lblDownloadSpeedTop, lblUploadSpeedTop,
                          lblDownloadSpeedAverage, lblUploadSpeedAverage})
        label->setFixedSize(label->size());
}

void frmBandwidth1::fillConnectionList(const CInterfaces &list)
{
    cboConnectionType->clear();
    for (const auto &record : list)
        cboConnectionType->addItem(record->InterfaceDescription + QLatin1Char(' '));
}

void frmBandwidth1::selectSavedEntry()
{
    const int n = leadingNumber(
        m_settings.read(QStringLiteral("Tellurate"), QStringLiteral("Setting"), QStringLiteral("Connection"), QStringLiteral("0")));
    const int count = cboConnectionType->count();
    if (n + 1 > count)
        cboConnectionType->setCurrentIndex(count > 0 ? 0 : -1);
    else
        cboConnectionType->setCurrentIndex(n >= 0 ? n : -1); // -1 and below: no selection
}

void frmBandwidth1::pollTick()
{
    tmrUpdate.stop();

    const auto list = m_reader.Interfaces();
    const int selected = cboConnectionType->currentIndex();
    if (selected >= 0) {
        if (const auto record = list->Item(selected + 1))
            lblType->setText(record->InterfaceDescription + QLatin1Char(' '));
    }

    const std::int64_t received = m_reader.BytesReceived();
    const std::int64_t sent = m_reader.BytesSent();
    const bool valid = m_reader.lastReadOk() && list->Count() > 0;
    const bool measured = m_meter.sample(valid, received, sent, m_clock.nowMicroseconds(), list->SetKey());

    if (valid) {
        lblRecv->setText(core::formatNumber(double(received) / 1024, kTotalPicture));
        lblSent->setText(core::formatNumber(double(sent) / 1024, kTotalPicture));
    }

    lblDownloadSpeedTop->setText(QStringLiteral("Top download speed: ") +
                                 core::formatNumber(m_meter.topDownload() / 1024, kSpeedPicture));
    lblUploadSpeedTop->setText(QStringLiteral("Top upload speed: ") +
                               core::formatNumber(m_meter.topUpload() / 1024, kSpeedPicture));
    lblDownloadSpeedAverage->setText(QStringLiteral("Average download speed: ") +
                                     core::formatNumber(m_meter.averageDownload() / 1024, kSpeedPicture));
    lblUploadSpeedAverage->setText(QStringLiteral("Average upload speed: ") +
                                   core::formatNumber(m_meter.averageUpload() / 1024, kSpeedPicture));
    // One line: an X title bar draws a line break as a box, and a task bar shows the start anyway.
    m_liveTitle->setText(QStringList{lblDownloadSpeedTop->text(), lblUploadSpeedTop->text(),
                                     lblDownloadSpeedAverage->text(), lblUploadSpeedAverage->text()}
                             .join(QStringLiteral(" | ")));

    appendGraphValue(m_meter.averageDownload() / 1024);
    m_graph.Draw();

    if (measured) {
        lblDSpeed->setText(currentSpeedText(m_meter.downloadSpeed()));
        lblUSpeed->setText(currentSpeedText(m_meter.uploadSpeed()));
    }

    // The list follows the table: rebuilt, with the saved entry selected again, when a good read
    // finds another number of interfaces. A failed or empty read is no news about the interfaces
    // and must not cost the user the choice made. The same read serves, so one tick costs one read.
    if (valid && list->Count() != cboConnectionType->count()) {
        fillConnectionList(*list);
        selectSavedEntry();
    }

    if (!m_paused)
        tmrUpdate.start();
}

void frmBandwidth1::hideEvent(QHideEvent *event)
{
    // Closed (hidden) while other windows keep the program running: stop reading the table.
    // A minimised window gets a spontaneous hide and keeps its title's speeds current.
    if (!event->spontaneous()) {
        m_paused = true;
        tmrUpdate.stop();
        m_timer1WasActive = Timer1.isActive();
        Timer1.stop();
    }
    QWidget::hideEvent(event);
}

void frmBandwidth1::showEvent(QShowEvent *event)
{
    holdValueSizes();
    if (m_paused) {
        m_paused = false;
        tmrUpdate.start();
        if (m_timer1WasActive) // a top-speed reset that stopped for good stays stopped
            Timer1.start();
    }
    QWidget::showEvent(event);
}

void frmBandwidth1::appendGraphValue(double averageKBps)
{
    m_scaled.append(averageKBps);
    if (lblScale->text() != scaleText()) {
        lblScale->setText(scaleText());
        lblScale->adjustSize();
    }
}

QString frmBandwidth1::scaleText() const
{
    return core::formatNumber(m_scaled.fullScaleKBps(), QStringLiteral("###,###,##0 KB/s"));
}

void frmBandwidth1::topSpeedReset()
{
    // Once a whole period passes without download growth the tops are kept for the rest of the run.
    if (m_meter.topDownload() == 0)
        Timer1.stop();
    else
        m_meter.resetTops();
}
