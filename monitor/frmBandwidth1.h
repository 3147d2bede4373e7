#pragma once

#include "core/CIpHelper.h"
#include "core/LiveWindowTitle.h"
#include "core/PictureBox.h"
#include "core/ScaledSeries.h"
#include "core/clsLineGraph.h"
#include "core/TrafficMeter.h"
#include "platform/MonotonicClock.h"
#include "platform/SettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

class QBoxLayout;

// The monitor's main window: received and sent totals, current, top and average speeds, the
// chosen interface's description and a scrolling graph of the average download speed, refreshed
// from the interface table every 100 ms.
class frmBandwidth1 : public QWidget {
    Q_OBJECT
public:
    frmBandwidth1(platform::InterfaceTable &table, platform::SettingsStore &settings,
                  platform::MonotonicClock &clock, QWidget *parent = nullptr);

    // Tests drive the timers through these.
    void pollTick();
    void topSpeedReset();

    // Where the window's links go; the navigation fills them.
    QBoxLayout *headerLinks() const { return m_headerLinks; }
    QBoxLayout *topBar() const { return m_topBar; }
    QBoxLayout *sideBar() const { return m_sideBar; }

    // The speeds as the title bar and task bar show them.
    const core::LiveWindowTitle &liveTitle() const { return *m_liveTitle; }

    double graphFullScaleKBps() const { return m_scaled.fullScaleKBps(); }
    const QList<double> &graphSeries() const { return m_scaled.series(); }

    QTimer tmrUpdate;
    QTimer Timer1;
    core::PictureBox *PIC1;
    QComboBox *cboConnectionType;
    QLabel *lblType;
    QLabel *lblDownloadSpeedTop;
    QLabel *lblUploadSpeedTop;
    QLabel *lblDownloadSpeedAverage;
    QLabel *lblUploadSpeedAverage;
    QLabel *lblRecv;
    QLabel *lblSent;
    QLabel *lblDSpeed;
    QLabel *lblUSpeed;
    QLabel *lblScale; // the graph's current full scale

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void holdValueSizes();
    void fillConnectionList(const CInterfaces &list);
    void selectSavedEntry();
    void appendGraphValue(double averageKBps);
    QString scaleText() const;

    platform::SettingsStore &m_settings;
    platform::MonotonicClock &m_clock;
    CIpHelper m_reader;
    TrafficMeter m_meter;
    core::clsLineGraph m_graph;
    core::ScaledSeries m_scaled; // what the graph plots, 0-100, and the speeds behind it
    core::LiveWindowTitle *m_liveTitle = nullptr; // the speeds, in the title bar and task bar
    QBoxLayout *m_headerLinks = nullptr;
    QBoxLayout *m_topBar = nullptr;
    QBoxLayout *m_sideBar = nullptr;
    bool m_paused = false;          // hidden: the timers wait for the window to be shown again
    bool m_timer1WasActive = false; // Timer1's state when the window was hidden
    bool m_valueSizesHeld = false;
};
