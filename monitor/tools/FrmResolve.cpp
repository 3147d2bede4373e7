#include "monitor/tools/FrmResolve.h"

#include "monitor/tools/EchoLayer.h"
#include "monitor/tools/ToolWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <arpa/inet.h>

#include <optional>

namespace tools {

namespace {

// Dotted text as the classic address parser reads it (one to four parts, decimal, octal or hex),
// or an IPv6 address (text with a colon); the all-ones IPv4 address cannot be told from the
// classic parser's failure value and counts as no address.
std::optional<platform::IpAddress> parseAddress(const QString &text)
{
    if (text.contains(QLatin1Char(':')))
        return platform::IpAddress::fromText(text);
    const in_addr_t address = ::inet_addr(text.toLatin1().constData());
    if (address == INADDR_NONE || text.contains(QChar(0)))
        return std::nullopt;
    return platform::IpAddress(ntohl(address));
}

// A host name as the classic host entry holds it: up to the first NUL, at most 256 characters.
QString hostEntryName(const QString &name)
{
    const qsizetype nul = name.indexOf(QChar(0));
    return name.left(nul < 0 ? 256 : std::min<qsizetype>(nul, 256));
}

QGroupBox *frame(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    ToolWindow::name(box, objectName);
    return box;
}

} // namespace

FrmResolve::FrmResolve(platform::NameService &names, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Frame2(frame(QStringLiteral("Frame2"), QStringLiteral("Get Host By Name"), this)),
      Text1(new QLineEdit(kHostPlaceholder, Frame2)),
      Command1(new QPushButton(QStringLiteral("Get"), Frame2)),
      Label1(new QLabel(QStringLiteral("IP Address"), Frame2)),
      Text2(new QLineEdit(Frame2)),
      lstAddresses(new QListWidget(Frame2)),
      Frame4(frame(QStringLiteral("Frame4"), QStringLiteral("Get Host By IP Address"), this)),
      Text3(new QLineEdit(kAddressPlaceholder, Frame4)),
      Command3(new QPushButton(QStringLiteral("Get Host Name"), Frame4)),
      Label12(new QLabel(QStringLiteral("Host Name"), Frame4)),
      Text4(new QLineEdit(Frame4)),
      m_names(names)
{
    setObjectName(QStringLiteral("FrmResolve"));
    setWindowTitle(QStringLiteral("Resolve Host or IP"));

    ToolWindow::name(Text1, QStringLiteral("Text1"), QStringLiteral("Host name"));
    ToolWindow::name(Command1, QStringLiteral("Command1"));
    ToolWindow::name(Label1, QStringLiteral("Label1"));
    ToolWindow::name(Text2, QStringLiteral("Text2"), QStringLiteral("IP Address"));
    ToolWindow::name(lstAddresses, QStringLiteral("lstAddresses"), QStringLiteral("Every address of the name"));
    lstAddresses->setMaximumHeight(4 * lstAddresses->fontMetrics().height() + 8);
    ToolWindow::name(Text3, QStringLiteral("Text3"), QStringLiteral("IP address"));
    ToolWindow::name(Command3, QStringLiteral("Command3"));
    ToolWindow::name(Label12, QStringLiteral("Label12"));
    ToolWindow::name(Text4, QStringLiteral("Text4"), QStringLiteral("Host Name"));
    Label1->setBuddy(Text2);
    Label12->setBuddy(Text4);

    ToolWindow::setUpInput(Text1, [this] { Command1_Click(); });
    ToolWindow::setUpInput(Text3, [this] { Command3_Click(); });

    auto layOut = [](QGroupBox *box, QLineEdit *input, QPushButton *button, QLabel *caption, QLineEdit *result) {
        auto *grid = new QGridLayout(box);
        grid->addWidget(input, 0, 0);
        grid->addWidget(button, 0, 1);
        grid->addWidget(caption, 1, 0, 1, 2);
        grid->addWidget(result, 2, 0, 1, 2);
        input->setMinimumWidth(220);
        button->setMinimumWidth(110);
        return grid;
    };
    layOut(Frame2, Text1, Command1, Label1, Text2)->addWidget(lstAddresses, 3, 0, 1, 2);
    layOut(Frame4, Text3, Command3, Label12, Text4);
    auto *column = new QVBoxLayout(this);
    column->addWidget(Frame2);
    column->addWidget(Frame4);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &FrmResolve::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmResolve::Command3_Click);
    ToolWindow::moveToTopLeft(this);
}

QObject *FrmResolve::replaceLookup(QPointer<QObject> &slot)
{
    delete slot; // its answer, should it still come, goes nowhere
    slot = new QObject(this);
    updatePointer();
    return slot;
}

void FrmResolve::lookupEnded(QPointer<QObject> &slot)
{
    slot->deleteLater(); // the callback runs on behalf of this object
    slot = nullptr;
    updatePointer();
}

void FrmResolve::updatePointer()
{
    // The busy pointer over this window only: the window and the rest of the program stay usable.
    if (busy())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void FrmResolve::Command1_Click()
{
    if (Text1->text() == kHostPlaceholder)
        return;
    HostToIP(Text1, Text2);
}

void FrmResolve::HostToIP(QLineEdit *hostBox, QLineEdit *addressBox)
{
    QObject *context = replaceLookup(m_forward);
    m_names.lookupName(hostBox->text().trimmed(), context,
                       [this, addressBox](const platform::HostLookup &found) {
                           lstAddresses->clear();
                           if (found.error != platform::LookupOk) {
                               addressBox->setText(kUnresolved);
                           } else if (!found.addresses.isEmpty()) {
                               addressBox->setText(found.addresses.last().toString());
                               for (const platform::IpAddress &address : found.addresses)
                                   lstAddresses->addItem(address.toString());
                           }
                           lookupEnded(m_forward);
                       });
}

void FrmResolve::Command3_Click()
{
    if (Text3->text() == kAddressPlaceholder)
        return;
    const std::optional<platform::IpAddress> address = parseAddress(Text3->text().trimmed());
    if (!address) {
        delete m_reverse; // a lookup still in flight is replaced by this answer
        Text4->setText(kUnresolved);
        updatePointer();
        return;
    }
    QObject *context = replaceLookup(m_reverse);
    m_names.lookupAddress(*address, context, [this](const platform::HostLookup &found) {
        Text4->setText(found.error == platform::LookupOk ? hostEntryName(found.hostName) : kUnresolved);
        lookupEnded(m_reverse);
    });
}

} // namespace tools
