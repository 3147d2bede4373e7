#pragma once

#include "monitor/FrmBandwidth.h"
#include "monitor/MonitorServices.h"
#include "monitor/frmAbout.h"
#include "monitor/info/FrmNetstatSave.h"
#include "monitor/info/FrmMain.h"
#include "monitor/info/FrmStats.h"
#include "monitor/tools/frmMain1.h"

#include <QObject>
#include <QPointer>

class frmBandwidth1;

namespace core {
class LinkLabel;
}

// The main window's links: the top bar, the side bar with its pictures and the header. They open
// the monitor's other windows (each at most once, brought to the front when open), start the
// tuner and the statistics program from the monitor's own folder, and open the maker's site.
class MainNavigation : public QObject {
    Q_OBJECT
public:
    MainNavigation(frmBandwidth1 &window, MonitorServices services);

    void openChart();
    void openTools();
    void openAbout();
    void openConfiguration();
    void openStatistics();
    void openSite();
    // Starts a companion program that lives beside the monitor; says why when it cannot.
    void startCompanion(const QString &fileName);

    // The companions' file names in the monitor's folder.
    static const QString kTuner;
    static const QString kStatistics;

    FrmBandwidth *chartWindow() const { return m_chart; }
    tools::frmMain1 *toolsWindow() const { return m_tools; }
    frmAbout *aboutBox() const { return m_about; }
    info::FrmMain *configurationWindow() const { return m_configuration; }
    info::FrmStats *statisticsWindow() const { return m_statistics; }

    core::LinkLabel *Label12, *Label13, *Label11, *lblProtocolStats, *Label6, *lblst, *Label7, *Label15, *Image6,
        *Label16, *Image12;
    core::LinkLabel *Label14, *Label17, *Label9;

private:
    frmBandwidth1 &m_window;
    MonitorServices m_services;
    QPointer<FrmBandwidth> m_chart;
    QPointer<tools::frmMain1> m_tools;
    QPointer<frmAbout> m_about;
    QPointer<info::FrmMain> m_configuration;
    QPointer<info::FrmStats> m_statistics;
    tools::ToolWindows m_toolWindows; // outlives the launcher, which is deleted when closed
    QPointer<info::FrmNetstatSave> m_netstatSave; // outlives the connection table window
};
