#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace core {

// The program's title: every message box without a title of its own carries it.
QString programTitle();
void setProgramTitle(const QString &title);

// A modeless-safe information box with an OK button, titled with the program's title.
// Returns the box so tests can read and close it; it deletes itself when closed.
QMessageBox *showMessage(QWidget *parent, const QString &text,
                         QMessageBox::Icon icon = QMessageBox::Information,
                         const QString &title = QString());

} // namespace core
