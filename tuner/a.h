#pragma once

#include "core/CIpHelper.h"
#include "tuner/InterfaceIdList.h"
#include "tuner/PacingFiles.h"
#include "tuner/SystemApply.h"
#include "tuner/SystemSettings.h"
#include "tuner/TunerServices.h"
#include "tuner/clsRegistry.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace core {
class LinkLabel;
}

namespace tuner {

class InterfacePage;
class ParameterPages;
class TrafficPanel;

// The tuner window, captioned "Swiftane". The user picks the kind of connection and presses
// Accelerate: the preset of MTU, receive window and TTL is written at once, then a paced run of
// 200 steps of 50 ms ends with a completion message. OK writes the full parameter set and ends
// the program; Cancel ends it without writing.
class a : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 200;
    static constexpr int kStepMs = 50;

    explicit a(const TunerServices &services, QWidget *parent = nullptr);

    // The presets: option 8, option 6, options 5 and 7.
    void prcRDSI_modem();
    void prcCable_xDSL();
    void prc10MBIT();
    void prcEstado();
    void prcInterfaces();
    void prcValores();
    void prcIdioma();
    // Whether the English marker "english.dll" lies in the program folder or in the user's qelvor
    // configuration folder, looked up now.
    bool english() const;

    // The parameter set as the pages hold it now, for the running system. `full` takes the three
    // options too (OK); otherwise (a preset) only those applied before, so that the drop-in, which
    // each apply replaces whole, keeps them.
    SystemParameters systemParameters(bool full);
    // Applies `parameters` through the settings helper, without waiting; nothing without a helper.
    void applyToSystem(const SystemParameters &parameters);
    // What the last apply did, once it is done.
    const std::optional<ApplyOutcome> &systemOutcome() const { return m_outcome; }
    // Links the MTU may go to: the interface id list's entries that name a link present now, the
    // loopback left out.
    QStringList systemLinks() const;

    void pacingStep(); // one tick of Timer3
    // The message box the window shows now (completion, error or refusal), if any.
    QMessageBox *openMessage() const { return m_message; }

    const InterfaceIdList &interfaceIds() const { return m_ids; }
    ParameterPages &pages() const { return *m_pages; }
    TrafficPanel &trafficPanel() const { return *picGraficas; }
    InterfacePage &interfacePage() const { return *picInterfaces; }

    QTimer Timer3; // the pacing, 50 ms
    QLabel *lblBienvenida;
    QLabel *lblSitio;
    core::LinkLabel *lnkVerGraficas;
    QProgressBar *barProgreso;
    QWidget *picAcelerar;
    QLabel *Label31;
    std::array<QRadioButton *, 9> optTipoConexion{}; // indices 5 to 8
    std::array<QLabel *, 6> Label15{};               // indices 2 to 5
    QPushButton *cmdAcelerar;
    QPushButton *cmdAceptar;
    QPushButton *cmdCancelar;
    TrafficPanel *picGraficas;
    InterfacePage *picInterfaces;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildAcceleratePage();
    void accelerate();
    void accept();
    void toggleStatistics();
    clsRegistry &registry();
    int selectedOption() const;
    void endRun();
    void showCompletion();
    void systemApplied(const ApplyOutcome &outcome);

    TunerServices m_services;
    CIpHelper m_reader;
    std::optional<clsRegistry> m_registry; // created on first use
    InterfaceIdList m_ids;
    PacingFiles m_files;
    ParameterPages *m_pages;
    QPointer<QMessageBox> m_message;
    SystemApply *m_apply = nullptr;         // with a helper only
    std::optional<ApplyOutcome> m_outcome;  // of the last apply
    bool m_completionWaits = false;         // the run is complete; the message waits for the apply
    bool m_closing = false;                 // OK was pressed; the window closes once the apply is done
};

} // namespace tuner
