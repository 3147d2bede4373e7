#include "tuner/TrafficPanel.h"

#include "core/ControlName.h"
#include "core/NumberPicture.h"
#include "core/Twips.h"

#include <QGroupBox>
#include <QLabel>

namespace tuner {

namespace {

const QString kTotalPicture = QStringLiteral("###,###,###,###,##0 Kb");
const QString kSpeedPicture = QStringLiteral("###,###,###,###,#0.#0 Kb/s");
const QString kCurrentPicture = QStringLiteral("0.#0 Kbs ");

QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top)
{
    auto *l = new QLabel(text, parent);
    core::nameControl(l, name);
    l->move(core::twips(left), core::twips(top));
    return l;
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption, QRect twipsRect)
{
    auto *box = new QGroupBox(caption, parent);
    core::nameControl(box, name);
    box->setGeometry(core::twips(twipsRect.x()), core::twips(twipsRect.y()), core::twips(twipsRect.width()),
                     core::twips(twipsRect.height()));
    return box;
}

} // namespace

TrafficPanel::TrafficPanel(CIpHelper &reader, platform::MonotonicClock &clock, std::function<bool()> english,
                           QWidget *parent)
    : QWidget(parent), m_reader(reader), m_clock(clock), m_english(std::move(english)),
      m_scaled(core::clsLineGraph::kPoints)
{
    core::nameControl(this, QStringLiteral("picGráficas"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    PIC1 = new core::PictureBox(this);
    core::nameControl(PIC1, QStringLiteral("PIC1"), QStringLiteral("Download speed graph"));
    PIC1->setGeometry(core::twips(285), core::twips(300), core::twips(5685), core::twips(1750));
    PIC1->setBackColor(QColor(0xF0, 0xF0, 0xF0));
    PIC1->setScaleMode(core::PictureSurface::ScalePixels);

    Frame7 = frame(this, QStringLiteral("Frame7"), QStringLiteral("Connection speed"), {285, 2205, 2970, 1875});
    lblDownloadSpeedTop = label(Frame7, QStringLiteral("lblDownloadSpeedTop"), QStringLiteral("Max. download:"), 180, 345);
    lblUploadSpeedTop = label(Frame7, QStringLiteral("lblUploadSpeedTop"), QStringLiteral("Max. upload:"), 165, 705);
    lblDownloadSpeedAverage =
        label(Frame7, QStringLiteral("lblDownloadSpeedAverage"), QStringLiteral("Average download:"), 165, 1080);
    lblUploadSpeedAverage =
        label(Frame7, QStringLiteral("lblUploadSpeedAverage"), QStringLiteral("Avergae upload:"), 180, 1440);

    Frame8 = frame(this, QStringLiteral("Frame8"), QStringLiteral("Current speed (Bytes)"), {3480, 2160, 2475, 1875});
    Label9 = label(Frame8, QStringLiteral("Label9"), QStringLiteral("Recived"), 180, 345);
    Label8 = label(Frame8, QStringLiteral("Label8"), QStringLiteral("Sent"), 180, 705);
    Label7 = label(Frame8, QStringLiteral("Label7"), QStringLiteral("Download"), 180, 1065);
    Label10 = label(Frame8, QStringLiteral("Label10"), QStringLiteral("Upload"), 180, 1440);
    QFont arial(QStringLiteral("Arial"), 8);
    arial.setPointSizeF(8.25);
    for (QLabel *fixed : {Label9, Label8, Label7, Label10})
        fixed->setFont(arial);
    lblRecv = label(Frame8, QStringLiteral("lblRecv"), QStringLiteral("0 Kb"), 1185, 315);
    lblSent = label(Frame8, QStringLiteral("lblSent"), QStringLiteral("0 Kb"), 1185, 705);
    lblDSpeed = label(Frame8, QStringLiteral("lblDSpeed"), QStringLiteral("0.00 Kbs "), 1185, 1065);
    lblUSpeed = label(Frame8, QStringLiteral("lblUSpeed"), QStringLiteral("0.00 Kbs "), 1185, 1440);
    for (QLabel *value : {lblDownloadSpeedTop, lblUploadSpeedTop, lblDownloadSpeedAverage, lblUploadSpeedAverage})
        value->setFixedWidth(Frame7->width() - value->x() - 4);
    for (QLabel *value : {lblRecv, lblSent, lblDSpeed, lblUSpeed})
        value->setFixedWidth(Frame8->width() - value->x() - 4);

    // The graph: 100 zeros, black background, green line, a teal grid.
    m_graph.PictureBox = PIC1;
    m_graph.DataCollection = &m_scaled.series();
    m_graph.PicBackground = QColor(0, 0, 0);
    m_graph.PicForeground = QColor(0, 255, 0);
    m_graph.BorderColor = QColor(255, 0, 0);
    m_graph.BorderSize = 0;
    m_graph.GridColor = QColor(0x00, 0x80, 0x80);
    m_graph.GridVisible = true;

    tmrUpdate.setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate.setInterval(500);
    tmrUpdate.setSingleShot(true); // restarted at the end of each step: steps never overlap
    connect(&tmrUpdate, &QTimer::timeout, this, &TrafficPanel::trafficStep);
    tmrGraficas.setObjectName(QStringLiteral("tmrGráficas"));
    tmrGraficas.setInterval(5000);
    connect(&tmrGraficas, &QTimer::timeout, this, &TrafficPanel::topSpeedReset);
    tmrUpdate.start();
    tmrGraficas.start();
}

void TrafficPanel::trafficStep()
{
    tmrUpdate.stop();

    const auto list = m_reader.Interfaces();
    const bool valid = m_reader.lastReadOk() && list->Count() > 0;
    const std::int64_t received = m_reader.BytesReceived();
    const std::int64_t sent = m_reader.BytesSent();
    const bool measured = m_meter.sample(valid, received, sent, m_clock.nowMicroseconds(), list->SetKey());

    if (valid) {
        lblRecv->setText(core::formatNumber(double(received) / 1024, kTotalPicture));
        lblSent->setText(core::formatNumber(double(sent) / 1024, kTotalPicture));
    }

    const bool english = m_english();
    const auto speed = [](const QString &prefix, double bytesPerSecond) {
        return prefix + core::formatNumber(bytesPerSecond / 1024, kSpeedPicture);
    };
    lblDownloadSpeedTop->setText(
        speed(english ? QStringLiteral("Max. download ") : QStringLiteral("Máxima descarga "), m_meter.topDownload()));
    lblUploadSpeedTop->setText(
        speed(english ? QStringLiteral("Max. upload ") : QStringLiteral("Máxima subida "), m_meter.topUpload()));
    lblDownloadSpeedAverage->setText(speed(english ? QStringLiteral("Average download ") : QStringLiteral("Media descarga "),
                                           m_meter.averageDownload()));
    lblUploadSpeedAverage->setText(
        speed(english ? QStringLiteral("Average upload ") : QStringLiteral("Media subida "), m_meter.averageUpload()));

    m_scaled.append(m_meter.averageDownload() / 1024);
    m_graph.Draw();

    if (measured) {
        lblDSpeed->setText(core::formatNumber(m_meter.downloadSpeed() / 1024, kCurrentPicture));
        lblUSpeed->setText(core::formatNumber(m_meter.uploadSpeed() / 1024, kCurrentPicture));
    }

    tmrUpdate.start();
}

void TrafficPanel::topSpeedReset()
{
    // Once a whole period passes without download the tops are kept for the rest of the run.
    if (m_meter.topDownload() != 0)
        m_meter.resetTops();
    else
        tmrGraficas.stop();
}

void TrafficPanel::applyEnglish()
{
    Frame7->setTitle(QStringLiteral("Connection speed"));
    Frame8->setTitle(QStringLiteral("Current speed (Bytes)"));
    lblDownloadSpeedTop->setText(QStringLiteral("Max. download:"));
    lblUploadSpeedTop->setText(QStringLiteral("Max. upload:"));
    lblDownloadSpeedAverage->setText(QStringLiteral("Average download:"));
    lblUploadSpeedAverage->setText(QStringLiteral("Average upload:"));
    Label9->setText(QStringLiteral("Received"));
    Label8->setText(QStringLiteral("Sent"));
    Label7->setText(QStringLiteral("Download"));
    Label10->setText(QStringLiteral("Upload"));
}

} // namespace tuner
