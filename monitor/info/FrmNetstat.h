#pragma once

#include "monitor/info/FrmNetstatSave.h"
#include "monitor/info/NetstatModel.h"
#include "platform/NameService.h"
#include "platform/TcpTable.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <thread>

class QLabel;
class QPushButton;
class QTreeView;

namespace info {

// "Netstat": the system's TCP connections and listeners, loaded when the user asks, with the host
// name of every address, and a save list of them in FrmNetstatSave.
//
// A load shows the rows as soon as the table is read (on a thread of its own); the host names fill in as the name service
// answers: one lookup per distinct address, asked as one batch, given `nameDeadline` before their
// cells stay empty and the lookups not yet run are cancelled. The load (buttons disabled, busy
// pointer) ends when every name is settled.
class FrmNetstat : public QWidget {
    Q_OBJECT
public:
    // `saveSlot`, when given, is the program's one save window (it outlives this window);
    // otherwise the window keeps its own.
    FrmNetstat(platform::TcpTable &table, platform::NameService &names, QPointer<FrmNetstatSave> *saveSlot = nullptr,
               QWidget *parent = nullptr);
    ~FrmNetstat() override;

    void setNameDeadline(std::chrono::milliseconds deadline) { m_nameDeadline = deadline; }
    bool loading() const { return m_loading; }
    const NetstatModel &model() const { return m_model; }
    FrmNetstatSave *saveWindow() const { return *m_saveSlot; }

    QTreeView *ListView1;
    QPushButton *Command1; // "Update List"
    QPushButton *Command2; // "Save List"
    QLabel *Label1;        // "Total In List: " and the row count
    QLabel *Label2;        // the status line
    QLabel *Image1;
    QTimer Timer1;

Q_SIGNALS:
    void rowsShown();    // a load has put its rows in the list
    void loadFinished(); // ... and every name is settled

private:
    void Command1_Click();
    void Command2_Click();
    struct TableRead;
    void tableRead(quint64 generation, TableRead &read);
    void nameArrived(quint64 generation, const platform::IpAddress &address, const platform::HostLookup &found);
    void namesSettled(); // the status line says when the table was read, and the load ends
    void endLoad();      // buttons and pointer back

    platform::TcpTable &m_table;
    platform::NameService &m_names;
    NetstatModel m_model;
    QPointer<FrmNetstatSave> m_ownSaveWindow;
    QPointer<FrmNetstatSave> *m_saveSlot;
    std::chrono::milliseconds m_nameDeadline{3000};
    QTimer m_deadline;
    QSet<platform::IpAddress> m_pendingNames;
    QPointer<QObject> m_lookups; // context of the running load's lookups
    quint64 m_generation = 0;
    bool m_loading = false;
    // Reads the table off the window's thread, so a large table never stalls the window. Started
    // from this thread, it reads the same network namespace.
    std::thread m_reader;
};

} // namespace info
