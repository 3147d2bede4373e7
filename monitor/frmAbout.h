#pragma once

#include "platform/ProgramLauncher.h"
#include "platform/RegistryStore.h"
#include "platform/WebOpener.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace core {
class LinkLabel;
}

// The about box: the program's title and version, a link to the maker's site, the warranty and
// copying notes, and a button that starts the system-information tool. The services must outlive
// the box.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    frmAbout(platform::RegistryStore &registry, platform::ProgramLauncher &launcher,
             platform::WebOpener &opener, QWidget *parent = nullptr);

public Q_SLOTS:
    // Starts the tool, or says that it is unavailable.
    void cmdSysInfo_Click();

private:
    platform::RegistryStore &m_registry;
    platform::ProgramLauncher &m_launcher;
    platform::WebOpener &m_opener;

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    core::LinkLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
};
