#include "monitor/tools/FrmSaveList.h"
#include "core/Twips.h"

#include "core/MessageBox.h"
#include "monitor/tools/ListSave.h"
#include "monitor/tools/ToolWindow.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace tools {

FrmSaveList::FrmSaveList(const QString &caption, const QString &defaultFileName, QWidget *owner)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      List1(new QListWidget(this)),
      Command1(new QPushButton(QStringLiteral("Save To File"), this)),
      Command2(new QPushButton(QStringLiteral("Close"), this)),
      m_defaultFileName(defaultFileName)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(core::twips(7410), core::twips(3375));
    ToolWindow::name(List1, QStringLiteral("List1"), QStringLiteral("Lines to save"));
    ToolWindow::name(Command1, QStringLiteral("Command1"));
    ToolWindow::name(Command2, QStringLiteral("Command2"));
    List1->setGeometry(core::twips(120), core::twips(120), core::twips(5655), core::twips(3180));
    Command1->setGeometry(core::twips(5880), core::twips(2640), core::twips(1215), core::twips(255));
    Command2->setGeometry(core::twips(5880), core::twips(3000), core::twips(1215), core::twips(255));

    connect(Command1, &QPushButton::clicked, this, &FrmSaveList::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);

    // Centred on the owner window when there is one, else on the screen.
    const QRect area = owner ? owner->window()->frameGeometry()
                              : (screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height()));
    move(area.center() - rect().center());
}

void FrmSaveList::setLines(const QStringList &lines)
{
    List1->clear();
    List1->addItems(lines);
}

QStringList FrmSaveList::lines() const
{
    QStringList out;
    out.reserve(List1->count());
    for (int i = 0; i < List1->count(); ++i)
        out << List1->item(i)->text();
    return out;
}

void FrmSaveList::Command1_Click()
{
    if (CD1) {
        CD1->raise();
        return;
    }
    CD1 = new QFileDialog(this, QStringLiteral("Select the destination file"));
    CD1->setObjectName(QStringLiteral("CD1"));
    CD1->setAttribute(Qt::WA_DeleteOnClose);
    CD1->setAcceptMode(QFileDialog::AcceptSave);
    CD1->setFileMode(QFileDialog::AnyFile);
    CD1->setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")});
    CD1->setDefaultSuffix(QStringLiteral("txt"));
    CD1->selectFile(m_defaultFileName);
    // Cancelling writes nothing; a chosen name is saved once the dialog is gone.
    connect(CD1, &QFileDialog::fileSelected, this, &FrmSaveList::saveTo);
    CD1->open();
}

void FrmSaveList::saveTo(const QString &fileName)
{
    const platform::Status saved = List_Save(lines(), fileName);
    if (!saved)
        core::showMessage(this, saved.error().message, QMessageBox::Critical);
}

} // namespace tools
