#include "monitor/frmAbout.h"
#include "core/Twips.h"

#include "core/LinkLabel.h"
#include "core/MessageBox.h"
#include "core/OpenWebAddress.h"
#include "monitor/SideBarArt.h"
#include "core/SiteInfo.h"
#include "monitor/StartSysInfo.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// 5625 x 3405 twips at 15 twips per pixel.
constexpr int kWidth = core::twips(5625);
constexpr int kHeight = core::twips(3405);

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleDescription(QLatin1String(name));
    return widget;
}

QLabel *paragraph(const QString &text, const char *name)
{
    auto *label = named(new QLabel(text), name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

frmAbout::frmAbout(platform::RegistryStore &registry, platform::ProgramLauncher &launcher,
                   platform::WebOpener &opener, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_registry(registry), m_launcher(launcher), m_opener(opener)
{
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(kWidth, kHeight);

    picIcon = named(new QLabel, "picIcon");
    const QIcon icon = QApplication::windowIcon();
    picIcon->setPixmap(icon.isNull() ? SideBarArt::draw(SideBarArt::Picture::Graph, 32) : icon.pixmap(32, 32));
    picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = named(new QLabel, "lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    lblVersion = named(new QLabel, "lblVersion");
    Label2 = new core::LinkLabel(QStringLiteral("Label2"), SiteInfo::name);
    QPalette link = Label2->palette();
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    Label2->setPalette(link);

    Label1 = paragraph(QStringLiteral("This program is provided as is, without warranty of any kind, express or "
                                      "implied. You use it at your own risk."),
                       "Label1");
    lblDisclaimer = paragraph(QStringLiteral("Warning: unauthorised reproduction or distribution of this program, "
                                             "or of any part of it, is punishable by law."),
                              "lblDisclaimer");
    QPalette muted = lblDisclaimer->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    lblDisclaimer->setPalette(muted);

    cmdOK = named(new QPushButton(QStringLiteral("OK")), "cmdOK");
    cmdOK->setDefault(true); // Enter; Escape closes the dialog as a cancel button would
    cmdSysInfo = named(new QPushButton(QStringLiteral("&System Info...")), "cmdSysInfo");

    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(Label2, 0, Qt::AlignLeft);
    text->addSpacing(4);
    text->addWidget(Label1);

    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->addWidget(picIcon, 0, 0);
    grid->addLayout(text, 0, 1, 1, 2);
    grid->addWidget(rule, 1, 0, 1, 3);
    grid->addWidget(lblDisclaimer, 2, 0, 1, 2);
    grid->addLayout(buttons, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    // Load.
    const QString title = core::programTitle();
    setWindowTitle(QStringLiteral("About ") + title);
    lblTitle->setText(title);
    lblVersion->setText(QStringLiteral("Version %1.%2.%3").arg(APP_VERSION_MAJOR).arg(APP_VERSION_MINOR).arg(APP_VERSION_PATCH));

    // The box opens on OK, so Enter closes it; the site link is one Tab further on.
    cmdOK->setFocus();
    setTabOrder(cmdOK, cmdSysInfo);
    setTabOrder(cmdSysInfo, Label2);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    connect(Label2, &core::LinkLabel::clicked, this, [this] { OpenWebAddress(this, SiteInfo::address, m_opener); });
}

void frmAbout::cmdSysInfo_Click()
{
    if (!StartSysInfo(m_registry, m_launcher))
        core::showMessage(this, QStringLiteral("System Information Is Unavailable At This Time"));
}
