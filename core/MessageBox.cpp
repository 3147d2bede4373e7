#include "core/MessageBox.h"

#include <QCoreApplication>

namespace core {

namespace {
QString &titleStorage()
{
    static QString title;
    return title;
}
} // namespace

QString programTitle()
{
    return titleStorage().isEmpty() ? QCoreApplication::applicationName() : titleStorage();
}

void setProgramTitle(const QString &title) { titleStorage() = title; }

QMessageBox *showMessage(QWidget *parent, const QString &text, QMessageBox::Icon icon, const QString &title)
{
    // Shown without a nested event loop: no handler waits on the box, and tests can find it.
    auto *box = new QMessageBox(icon, title.isEmpty() ? programTitle() : title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("messageBox"));
    box->open();
    return box;
}

} // namespace core
