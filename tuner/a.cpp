#include "tuner/a.h"

#include "core/ControlName.h"
#include "core/LinkLabel.h"
#include "core/MessageBox.h"
#include "core/SiteInfo.h"
#include "core/Twips.h"
#include "tuner/InterfacePage.h"
#include "tuner/LeadingNumber.h"
#include "tuner/ParameterPages.h"
#include "tuner/SystemOriginals.h"
#include "tuner/TrafficPanel.h"
#include "tuner/TunerArt.h"
#include "tuner/modFileExist.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

#include <algorithm>

namespace tuner {

namespace {

const QString kViewStatistics = QStringLiteral("View statistics");
const QString kHideStatistics = QStringLiteral("Hide statistics");

QRect tw(int left, int top, int width, int height)
{
    return {core::twips(left), core::twips(top), core::twips(width), core::twips(height)};
}

// The design font, with the nearest fonts this system has behind it.
QFont designFont(const QString &family, double points, bool bold = false)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The statistics link stays underlined, not only under the pointer.
class UnderlinedLink final : public core::LinkLabel {
public:
    using core::LinkLabel::LinkLabel;

protected:
    void enterEvent(QEnterEvent *event) override { QLabel::enterEvent(event); }
    void leaveEvent(QEvent *event) override { QLabel::leaveEvent(event); }
};

QLabel *picture(QWidget *parent, const QPixmap &pixmap, QRect place)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setGeometry(place);
    return label;
}

} // namespace

a::a(const TunerServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_reader(services.interfaces),
      m_files(services.programFolder, services.cacheFolder)
{
    buildWindow();
    if (!m_services.helper.program.isEmpty()) {
        m_apply = new SystemApply(m_services.helper, this);
        connect(m_apply, &SystemApply::finished, this, &a::systemApplied);
    }

    // Start-up. The one-copy check is the program's, before the window exists.
    picAcelerar->show();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    prcInterfaces();
    picInterfaces->Timer1.start();
    prcEstado();
    prcValores();
    if (english())
        prcIdioma();
}

void a::buildWindow()
{
    core::nameControl(this, QStringLiteral("a"));
    setWindowTitle(QStringLiteral("Swiftane"));
    setWindowIcon(TunerArt::icon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(core::twips(8670), core::twips(7005));
    setFont(designFont(QStringLiteral("Tahoma"), 8.25));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xf7, 0xf9, 0xfc));
    setPalette(background);

    picture(this, TunerArt::banner(tw(0, 0, 8685, 820).size()), tw(0, 0, 8685, 820));
    picture(this, TunerArt::headerStrip(tw(0, 820, 8685, 450).size()), tw(0, 820, 8685, 450));
    picture(this, TunerArt::illustration(core::twips(1920)), tw(240, 1440, 1920, 1920));
    const QRect band = tw(0, 6480, 8685, 7005 - 6480);
    picture(this, TunerArt::bottomBand(band.size()), band);

    lblBienvenida = new QLabel(QString(SiteInfo::name) + QStringLiteral(" - Swiftane"), this);
    core::nameControl(lblBienvenida, QStringLiteral("lblBienvenida"));
    lblBienvenida->setFont(designFont(QStringLiteral("Tahoma"), 9));
    lblBienvenida->move(core::twips(120), core::twips(960));
    lblBienvenida->adjustSize();

    lnkVerGraficas = new UnderlinedLink(QStringLiteral("lnkVerGráficas"), kViewStatistics, this);
    QFont linkFont = designFont(QStringLiteral("Tahoma"), 9.75, true);
    linkFont.setUnderline(true);
    lnkVerGraficas->setFont(linkFont);
    lnkVerGraficas->setStyleSheet(QStringLiteral("color: #4763cf;"));
    lnkVerGraficas->setGeometry(tw(480, 3720, 1515, 240));
    connect(lnkVerGraficas, &core::LinkLabel::clicked, this, &a::toggleStatistics);

    barProgreso = new QProgressBar(this);
    core::nameControl(barProgreso, QStringLiteral("barProgreso"), QStringLiteral("Progress"));
    barProgreso->setGeometry(tw(120, 4440, 2130, 255));
    barProgreso->setRange(0, kSteps);
    barProgreso->setValue(0);
    barProgreso->setFormat(QStringLiteral("%p%"));
    barProgreso->setAlignment(Qt::AlignCenter);
    barProgreso->setStyleSheet(QStringLiteral(
        "QProgressBar { background: white; border: 1px solid #9fb3c8; border-radius: 2px; color: #0d2b4e; }"
        "QProgressBar::chunk { background: #3cc79a; }"));
    barProgreso->hide();

    buildAcceleratePage();

    m_pages = new ParameterPages(this, [this] { return english(); });
    picGraficas = new TrafficPanel(m_reader, m_services.clock, [this] { return english(); }, this);
    picGraficas->setGeometry(tw(2505, 1380, 6105, 4860));
    picGraficas->hide();
    picInterfaces = new InterfacePage(m_reader, [this] { return english(); }, this);
    // The pages beyond the right edge are never seen: Tab must not lead into them.
    for (QWidget *page : {m_pages->picMTU, m_pages->picRWIN, static_cast<QWidget *>(picInterfaces)})
        for (QWidget *control : page->findChildren<QWidget *>())
            control->setFocusPolicy(Qt::NoFocus);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(2);
    line->setGeometry(0, core::twips(6480) - 1, width(), 3);

    lblSitio = new QLabel(QString(SiteInfo::name), this);
    core::nameControl(lblSitio, QStringLiteral("lblSitio"));
    lblSitio->setFont(designFont(QStringLiteral("Verdana"), 9.75, true));
    lblSitio->setStyleSheet(QStringLiteral("color: #175c8c;"));
    lblSitio->move(core::twips(120), core::twips(6600));
    lblSitio->adjustSize();

    cmdAceptar = new QPushButton(QStringLiteral("OK"), this);
    core::nameControl(cmdAceptar, QStringLiteral("cmdAceptar"));
    cmdAceptar->setGeometry(tw(6015, 6600, 1200, 345));
    cmdAceptar->setDefault(true);
    cmdCancelar = new QPushButton(QStringLiteral("Cancel"), this);
    core::nameControl(cmdCancelar, QStringLiteral("cmdCancelar"));
    cmdCancelar->setGeometry(tw(7335, 6600, 1200, 345));
    connect(cmdAceptar, &QPushButton::clicked, this, &a::accept);
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);

    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer3.setInterval(kStepMs);
    Timer3.setTimerType(Qt::PreciseTimer); // a coarse timer may fire a little early; a run never takes less
    connect(&Timer3, &QTimer::timeout, this, &a::pacingStep);
}

void a::buildAcceleratePage()
{
    picAcelerar = new QWidget(this);
    core::nameControl(picAcelerar, QStringLiteral("picAcelerar"));
    picAcelerar->setGeometry(tw(2760, 1560, 5790, 4755));
    picAcelerar->setAutoFillBackground(true);
    QPalette white = picAcelerar->palette();
    white.setColor(QPalette::Window, Qt::white);
    picAcelerar->setPalette(white);

    Label31 = new QLabel(picAcelerar);
    core::nameControl(Label31, QStringLiteral("Label31"));
    Label31->setWordWrap(true);
    Label31->setGeometry(tw(15, 30, 5580, 555));

    struct Option {
        int index;
        int top;
        int description;
        int descriptionTop;
    };
    const Option options[] = {{8, 750, 2, 1020}, {6, 1605, 3, 1875}, {5, 2445, 4, 2730}, {7, 3300, 5, 3585}};
    for (const Option &o : options) {
        auto *option = new QRadioButton(picAcelerar);
        core::nameControl(option, QStringLiteral("optTipoConexión(%1)").arg(o.index));
        option->setGeometry(tw(225, o.top, 3675, 240));
        QFont bold = option->font();
        bold.setBold(true);
        option->setFont(bold);
        optTipoConexion[o.index] = option;
        auto *description = new QLabel(picAcelerar);
        core::nameControl(description, QStringLiteral("Label15(%1)").arg(o.description));
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setStyleSheet(QStringLiteral("color: #44546a;"));
        description->setGeometry(tw(480, o.descriptionTop, 4920, 525));
        Label15[o.description] = description;
    }
    optTipoConexion[8]->setChecked(true);

    cmdAcelerar = new QPushButton(picAcelerar);
    core::nameControl(cmdAcelerar, QStringLiteral("cmdAcelerar"));
    cmdAcelerar->setGeometry(tw(4515, 4230, 1200, 345));
    connect(cmdAcelerar, &QPushButton::clicked, this, &a::accelerate);

    // The page's texts are English in both languages.
    Label31->setText(QStringLiteral("Select the type of connection used to get on the Internet. Cable, optical fibre "
                                    ",ASDL, xDSL, satellite, RDSI or conventional modem."));
    optTipoConexion[8]->setText(QStringLiteral("Modem connection"));
    optTipoConexion[6]->setText(QStringLiteral("xDSL, cable or satellite"));
    optTipoConexion[5]->setText(QStringLiteral("LAN connection"));
    optTipoConexion[7]->setText(QStringLiteral("T1 or corporative LAN"));
    Label15[2]->setText(
        QStringLiteral("For equipments connected on the Internet through a conventional modem or RDSI/ISDN."));
    Label15[3]->setText(QStringLiteral(
        "For equipments with a direct and permanent connection on the Internet, such a cable modem or xDSL."));
    Label15[4]->setText(QStringLiteral("For small nets with  capacity for less than 50 equipments  net connected."));
    Label15[5]->setText(QStringLiteral("For corporative nets with a capacity of 50 to 2000 net connected equipments."));
    cmdAcelerar->setText(QStringLiteral("Accelerate"));
}

bool a::english() const
{
    // A normal user cannot put the marker beside an installed program: their configuration folder
    // holds it as well.
    return FileExist(QDir(m_services.programFolder).filePath(QStringLiteral("english.dll"))) ||
           (!m_services.configFolder.isEmpty() &&
            FileExist(QDir(m_services.configFolder).filePath(QStringLiteral("english.dll"))));
}

clsRegistry &a::registry()
{
    if (!m_registry)
        m_registry.emplace(m_services.registry);
    return *m_registry;
}

void a::prcInterfaces() { m_ids = InterfaceIdList::load(m_services.programFolder, m_files.transientFolder()); }

void a::prcValores() { m_pages->load(registry(), m_ids.ids()); }

void a::prcEstado() { picInterfaces->prcEstado(); }

void a::prcRDSI_modem() { m_pages->writePreset(registry(), m_ids.ids(), 576, QStringLiteral("4288")); }
void a::prcCable_xDSL() { m_pages->writePreset(registry(), m_ids.ids(), 1492, QStringLiteral("4288")); }
void a::prc10MBIT() { m_pages->writePreset(registry(), m_ids.ids(), 1500, QStringLiteral("371260")); }

void a::prcIdioma()
{
    // The Accelerate page and the buttons are English already; the rest in the table's order.
    cmdAceptar->setText(QStringLiteral("OK"));
    cmdCancelar->setText(QStringLiteral("Cancel"));
    m_pages->applyEnglish();
    picInterfaces->applyEnglish();
    picGraficas->applyEnglish();
}

int a::selectedOption() const
{
    for (int index = 5; index <= 8; ++index)
        if (optTipoConexion[index]->isChecked())
            return index;
    return 8;
}

void a::accelerate()
{
    cmdAceptar->setEnabled(false);
    cmdCancelar->setEnabled(false);
    barProgreso->setValue(0);
    barProgreso->show();
    switch (selectedOption()) {
    case 8: prcRDSI_modem(); break;
    case 6: prcCable_xDSL(); break;
    default: prc10MBIT(); break; // options 5 and 7
    }
    applyToSystem(systemParameters(false));
    // Pressed during a run, the bar starts again from 0 and the timer keeps its rhythm.
    if (!Timer3.isActive())
        Timer3.start();
}

void a::pacingStep()
{
    barProgreso->setValue(barProgreso->value() + 1);
    if (barProgreso->value() > kSteps - 1) {
        barProgreso->setValue(kSteps);
        Timer3.stop(); // no further step while the message is open
        if (m_apply && m_apply->busy())
            m_completionWaits = true; // the message says what the apply did, once it is done
        else
            showCompletion();
        return;
    }

    if (!m_files.copyBackup()) {
        Timer3.stop();
        m_message = core::showMessage(this, QStringLiteral("Error: Falta copia bak de archivo."),
                                      QMessageBox::Information,
                                      QStringLiteral("Vuelva a ejecutar este programa de nuevo"));
        connect(m_message, &QMessageBox::finished, this, &QWidget::close);
        return;
    }
    m_files.copyTimerBak();
    // The bar goes once its completion passes 99 %, at the last step before the message.
    if (barProgreso->value() * 100.0 / kSteps > 99)
        barProgreso->hide();
}

void a::showCompletion()
{
    m_completionWaits = false;
    const bool inEnglish = english();
    QString text = inEnglish ? QStringLiteral("Your Internet connection has been successfully accelerated.")
                             : QStringLiteral("Su conexión a Internet ha sido acelerada con éxito.");
    if (m_apply && m_outcome) {
        const QString said = describeOutcome(*m_outcome, inEnglish);
        // Nothing reached the system: the usual words would not be true.
        if (!m_outcome->applied())
            text = said;
        else if (!said.isEmpty())
            text += QStringLiteral("\n\n") + said;
    }
    m_message = core::showMessage(this, text, QMessageBox::Information,
                                  inEnglish ? QStringLiteral("Speed up Internet") : QStringLiteral("Acelerar conexión"));
    connect(m_message, &QMessageBox::finished, this, &a::endRun);
}

SystemParameters a::systemParameters(bool full)
{
    SystemParameters p;
    p.mtu = int(std::clamp(leadingNumber(m_pages->txtMTU->text()), double(apply::MinMtu), double(apply::MaxMtu)));
    if (const qint64 window = m_pages->cboRWIN->currentText().toLongLong(); window > 0)
        p.receiveWindow = window;
    p.ttl = m_pages->ccrpSlider1->value();
    const SystemOriginals originals(registry());
    const auto box = [&](QCheckBox *check, const char *key) -> std::optional<bool> {
        if (full || originals.value(key))
            return check->checkState() == Qt::Checked;
        return std::nullopt;
    };
    p.pathMtuDiscovery = box(m_pages->chkMTU, "net.ipv4.ip_no_pmtu_disc");
    p.selectiveAcks = box(m_pages->Check1, "net.ipv4.tcp_sack");
    p.shorterRetries = box(m_pages->Check2, "net.ipv4.tcp_retries2");
    return p;
}

QStringList a::systemLinks() const
{
    const auto rows = m_services.interfaces.read();
    QStringList present;
    if (rows)
        for (const platform::InterfaceRow &row : *rows)
            if (row.type != platform::IfTypeLoopback)
                present << row.name;
    QStringList links;
    for (const QString &id : m_ids.ids())
        if (present.contains(id) && !links.contains(id))
            links << id;
    return links;
}

void a::applyToSystem(const SystemParameters &parameters)
{
    if (!m_apply)
        return;
    // The receive buffers' bounds are the system's own from before the tuner changed them.
    std::vector<long long> rmem = SystemOriginals(registry()).value("net.ipv4.tcp_rmem").value_or(std::vector<long long>{});
    if (rmem.empty()) {
        QFile current(m_services.procSys + QStringLiteral("/net/ipv4/tcp_rmem"));
        if (current.open(QIODevice::ReadOnly))
            rmem = apply::splitValues(current.readAll().toStdString()).value_or(std::vector<long long>{});
    }
    apply::Request request = systemRequest(parameters, systemLinks(), rmem);
    request.dropIn = apply::DropIn::Write;
    m_outcome.reset();
    m_apply->start(QByteArray::fromStdString(apply::formatRequest(request)));
}

void a::systemApplied(const ApplyOutcome &outcome)
{
    m_outcome = outcome;
    SystemOriginals(registry()).keep(outcome.answers);
    if (m_completionWaits)
        showCompletion();
    if (m_closing) {
        const QString said = describeOutcome(outcome, english());
        if (said.isEmpty()) {
            close();
            return;
        }
        m_message = core::showMessage(this, said, outcome.applied() ? QMessageBox::Information : QMessageBox::Warning);
        connect(m_message, &QMessageBox::finished, this, &QWidget::close);
    }
}

void a::endRun()
{
    // Nothing of the desktop needs telling after a run here, so the run simply returns to idle.
    barProgreso->setValue(0);
    cmdAceptar->setEnabled(true);
    cmdCancelar->setEnabled(true);
}

void a::accept()
{
    if (const std::optional<QString> refused = m_pages->refusal()) {
        m_message = core::showMessage(this, *refused, QMessageBox::Warning);
        return;
    }
    m_pages->write(registry(), m_ids.ids());
    if (!m_apply) {
        close();
        return;
    }
    // The window stays responsive while the helper (and polkit's password dialog) runs.
    m_closing = true;
    for (QPushButton *button : {cmdAceptar, cmdCancelar, cmdAcelerar})
        button->setEnabled(false);
    applyToSystem(systemParameters(true));
}

void a::toggleStatistics()
{
    if (lnkVerGraficas->text() == kViewStatistics) {
        lnkVerGraficas->setLinkText(kHideStatistics);
        picGraficas->show();
        picGraficas->raise();
    } else {
        picGraficas->hide();
        lnkVerGraficas->setLinkText(kViewStatistics);
    }
}

void a::keyPressEvent(QKeyEvent *event)
{
    // Enter runs the focused button, else OK; Esc is Cancel. Disabled buttons do nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *target = focused ? focused : cmdAceptar;
        if (target->isEnabled())
            target->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (cmdCancelar->isEnabled())
            cmdCancelar->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void a::closeEvent(QCloseEvent *event)
{
    if (m_apply && m_apply->busy()) {
        // Ending now would end the helper half-way and lose the values it replaced: the window
        // closes once it is done.
        event->ignore();
        m_closing = true;
        for (QPushButton *button : {cmdAceptar, cmdCancelar, cmdAcelerar})
            button->setEnabled(false);
        return;
    }
    picInterfaces->Timer1.stop();
    picGraficas->tmrUpdate.stop();
    picGraficas->tmrGraficas.stop();
    Timer3.stop();
    QWidget::closeEvent(event);
}

} // namespace tuner
