#pragma once

#include "core/CIpHelper.h"
#include "core/PictureBox.h"
#include "core/ScaledSeries.h"
#include "core/TrafficMeter.h"
#include "core/clsLineGraph.h"
#include "platform/MonotonicClock.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;

namespace tuner {

// The statistics panel: received and sent totals, current, top and average speeds per second, and
// a scrolling graph of the average download on the adaptive full scale. Each traffic step reads
// fresh totals; the first sample and the first after a failed read only set the baseline.
class TrafficPanel : public QWidget {
    Q_OBJECT
public:
    TrafficPanel(CIpHelper &reader, platform::MonotonicClock &clock, std::function<bool()> english,
                 QWidget *parent = nullptr);

    void trafficStep();   // tick of tmrUpdate
    void topSpeedReset(); // tick of tmrGraficas
    void applyEnglish();

    const core::ScaledSeries &graphSeries() const { return m_scaled; }

    QTimer tmrUpdate;   // 500 ms
    QTimer tmrGraficas; // 5000 ms
    core::PictureBox *PIC1;
    QGroupBox *Frame7, *Frame8;
    QLabel *lblDownloadSpeedTop, *lblUploadSpeedTop, *lblDownloadSpeedAverage, *lblUploadSpeedAverage;
    QLabel *Label9, *Label8, *Label7, *Label10;
    QLabel *lblRecv, *lblSent, *lblDSpeed, *lblUSpeed;

private:
    CIpHelper &m_reader;
    platform::MonotonicClock &m_clock;
    std::function<bool()> m_english;
    TrafficMeter m_meter;
    core::ScaledSeries m_scaled;
    core::clsLineGraph m_graph;
};

} // namespace tuner
