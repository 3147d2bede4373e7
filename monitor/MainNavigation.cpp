#include "monitor/MainNavigation.h"

#include "core/LinkLabel.h"
#include "core/MessageBox.h"
#include "core/OpenWebAddress.h"
#include "core/SingleWindow.h"
#include "core/SiteInfo.h"
#include "monitor/FrmBandwidth.h"
#include "monitor/SideBarArt.h"
#include "monitor/frmAbout.h"
#include "monitor/frmBandwidth1.h"
#include "monitor/tools/frmMain1.h"
#include "platform/ProgramFolder.h"

#include <QBoxLayout>

const QString MainNavigation::kTuner = QStringLiteral("qelvor");
const QString MainNavigation::kStatistics = QStringLiteral("Statorra");

namespace {

using Picture = SideBarArt::Picture;

// A side-bar row: a picture (a link itself, or decoration) and the link beside it.
void addSideRow(QBoxLayout *sideBar, QLabel *picture, core::LinkLabel *link)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(picture);
    row->addWidget(link, 1);
    link->setWordWrap(true);
    sideBar->insertLayout(sideBar->count() - 1, row); // above the closing stretch
}

QLabel *decoration(Picture picture)
{
    auto *label = new QLabel;
    label->setPixmap(SideBarArt::draw(picture));
    return label;
}

} // namespace

MainNavigation::MainNavigation(frmBandwidth1 &window, MonitorServices services)
    : QObject(&window), m_window(window), m_services(services)
{
    const auto link = [](const char *name, const char *text) {
        return new core::LinkLabel(QString::fromLatin1(name), QString::fromLatin1(text));
    };
    const auto image = [](const char *name, Picture picture, const char *accessibleName) {
        return new core::LinkLabel(QString::fromLatin1(name), SideBarArt::draw(picture), QString::fromLatin1(accessibleName));
    };

    Label12 = link("Label12", "Graph Bandwidth");
    Label13 = link("Label13", "Show Stat Information");
    QBoxLayout *top = window.topBar();
    top->insertWidget(0, Label12);
    top->insertWidget(1, Label13);

    Label6 = link("Label6", "Graph Bandwidth");
    lblst = link("lblst", "Show Stat Information");
    Label15 = link("Label15", "Swiftane");
    Image6 = image("Image6", Picture::Tuner, "Swiftane");
    Label16 = link("Label16", "Internet Utilities");
    Image12 = image("Image12", Picture::Tools, "Internet Utilities");
    QBoxLayout *side = window.sideBar();
    addSideRow(side, decoration(Picture::Graph), Label6);
    addSideRow(side, decoration(Picture::Stats), lblst);
    addSideRow(side, Image6, Label15);
    addSideRow(side, Image12, Label16);

    Label14 = link("Label14", "About");
    Label17 = link("Label17", "Visit Website");
    Label9 = new core::LinkLabel(QStringLiteral("Label9"), SiteInfo::name);
    for (core::LinkLabel *l : {Label14, Label17, Label9})
        window.headerLinks()->addWidget(l);

    for (core::LinkLabel *l : {Label12, Label6})
        connect(l, &core::LinkLabel::clicked, this, &MainNavigation::openChart);
    for (core::LinkLabel *l : {Label13, lblst})
        connect(l, &core::LinkLabel::clicked, this, [this] { startCompanion(kStatistics); });
    for (core::LinkLabel *l : {Label15, Image6})
        connect(l, &core::LinkLabel::clicked, this, [this] { startCompanion(kTuner); });
    for (core::LinkLabel *l : {Label16, Image12})
        connect(l, &core::LinkLabel::clicked, this, &MainNavigation::openTools);
    connect(Label14, &core::LinkLabel::clicked, this, &MainNavigation::openAbout);
    for (core::LinkLabel *l : {Label17, Label9})
        connect(l, &core::LinkLabel::clicked, this, &MainNavigation::openSite);
}

void MainNavigation::openChart()
{
    core::showSingle(m_chart, [this] { return new FrmBandwidth(m_services.interfaces); });
}

void MainNavigation::openTools()
{
    core::showSingle(m_tools, [this] {
        return new tools::frmMain1(tools::ToolServices{m_services.echo, m_services.names, m_services.sockets, m_services.web,
                                                       m_toolWindows});
    });
}

void MainNavigation::openAbout()
{
    core::showSingle(m_about, [this] {
        return new frmAbout(m_services.registry, m_services.launcher, m_services.web, &m_window);
    });
}

void MainNavigation::openSite() { OpenWebAddress(&m_window, SiteInfo::address, m_services.web); }

void MainNavigation::startCompanion(const QString &fileName)
{
    const QString path = platform::companionPath(fileName);
    const platform::Status started = m_services.launcher.start(path);
    if (!started)
        core::showMessage(&m_window, QStringLiteral("Cannot start %1:\n%2").arg(path, started.error().message),
                          QMessageBox::Warning);
}
