#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFileDialog;
class QListWidget;
class QPushButton;

namespace tools {

// The save window the tools share (trace report; connection table and port scan report alike):
// a list of lines, "Save To File" and "Close". Saving asks for a file with a non-blocking dialog
// and writes the lines with List_Save; a failed save says which file and why.
// It is a top-level window of its own, deleted when it is closed: closing the window that filled
// it leaves it open with its unsaved lines. `owner` only places it (centred on the owner).
class FrmSaveList : public QWidget {
    Q_OBJECT
public:
    FrmSaveList(const QString &caption, const QString &defaultFileName, QWidget *owner = nullptr);

    // Empties the list, then adds `lines` in order.
    void setLines(const QStringList &lines);
    QStringList lines() const;
    void setDefaultFileName(const QString &name) { m_defaultFileName = name; }
    QString defaultFileName() const { return m_defaultFileName; }

    // Writes the list to `fileName` (what the dialog's choice runs).
    void saveTo(const QString &fileName);

    QListWidget *List1;
    QPushButton *Command1; // "Save To File"
    QPushButton *Command2; // "Close"
    QPointer<QFileDialog> CD1;

private:
    void Command1_Click();
    QString m_defaultFileName;
};

} // namespace tools
