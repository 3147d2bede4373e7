#include "monitor/info/FrmNetstat.h"

#include "core/MessageBox.h"
#include "core/SingleWindow.h"
#include "core/Twips.h"
#include "monitor/tools/ToolWindow.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include <memory>
#include <utility>

namespace info {

using core::twips;
using tools::ToolWindow;

FrmNetstat::FrmNetstat(platform::TcpTable &table, platform::NameService &names, QPointer<FrmNetstatSave> *saveSlot,
                       QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ListView1(new QTreeView(this)),
      Command1(new QPushButton(QStringLiteral("Update List"), this)),
      Command2(new QPushButton(QStringLiteral("Save List"), this)),
      Label1(new QLabel(QStringLiteral("Total In List:"), this)),
      Label2(new QLabel(this)),
      Image1(new QLabel(this)),
      m_table(table),
      m_names(names),
      m_saveSlot(saveSlot ? saveSlot : &m_ownSaveWindow)
{
    setObjectName(QStringLiteral("FrmNetstat"));
    setWindowTitle(QStringLiteral("Netstat"));
    setFixedSize(twips(7620), twips(3330));

    ToolWindow::name(ListView1, QStringLiteral("ListView1"), QStringLiteral("TCP connections"));
    ToolWindow::name(Command1, QStringLiteral("Command1"));
    ToolWindow::name(Command2, QStringLiteral("Command2"));
    ToolWindow::name(Label1, QStringLiteral("Label1"));
    ToolWindow::name(Label2, QStringLiteral("Label2"));
    ToolWindow::name(Image1, QStringLiteral("Image1"));
    Timer1.setObjectName(QStringLiteral("Timer1"));

    ListView1->setModel(&m_model);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true); // thousands of rows stay cheap to lay out
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *header = ListView1->header();
    header->setStretchLastSection(false);
    const int address = header->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 16;
    const int port = header->fontMetrics().horizontalAdvance(QStringLiteral("Remote Port")) + 16;
    const int computer = header->fontMetrics().horizontalAdvance(QStringLiteral("Remote Computer")) + 24;
    const int widths[NetstatModel::ColumnCount] = {address, computer, port, address, computer, port,
                                                    header->fontMetrics().horizontalAdvance(QStringLiteral("CLOSE_WAIT")) + 16};
    for (int c = 0; c < NetstatModel::ColumnCount; ++c)
        header->resizeSection(c, widths[c]);

    Label2->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(20, 20));

    ListView1->setGeometry(twips(83), 0, twips(7455), twips(2415));
    Command1->setGeometry(twips(5003), twips(2520), twips(1215), twips(375));
    Command2->setGeometry(twips(6323), twips(2520), twips(1215), twips(375));
    Label1->setGeometry(twips(90), twips(2520), twips(4335), twips(375));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label2->setGeometry(twips(90), twips(3000), twips(7455), twips(255));
    Image1->setGeometry(twips(4440), twips(2520), 24, twips(375));

    connect(Command1, &QPushButton::clicked, this, &FrmNetstat::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmNetstat::Command2_Click);

    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this,
            [this] { Label1->setText(QStringLiteral("Total In List: %1").arg(m_model.rowCount())); });
    Timer1.start();

    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Lookups still out leave their cells empty; those not yet run are cancelled.
        m_pendingNames.clear();
        namesSettled();
    });

    ToolWindow::moveToTopLeft(this);
}

struct FrmNetstat::TableRead {
    platform::Result<std::vector<platform::TcpRow>> rows = platform::Error{};
    QSet<platform::IpAddress> addresses; // every local and remote address, once
};

FrmNetstat::~FrmNetstat()
{
    if (m_reader.joinable())
        m_reader.join(); // a read takes milliseconds; its result is then dropped with the window
}

void FrmNetstat::Command1_Click()
{
    if (m_loading)
        return;
    m_loading = true;
    const quint64 generation = ++m_generation;
    Label2->setText(QStringLiteral("Please Wait Loading List..."));
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    m_model.setRows({});
    setCursor(Qt::WaitCursor);

    if (m_reader.joinable())
        m_reader.join();
    m_reader = std::thread([this, generation] {
        auto read = std::make_shared<TableRead>();
        read->rows = m_table.read();
        if (read->rows) {
            for (const platform::TcpRow &row : *read->rows) {
                read->addresses.insert(row.localAddress);
                read->addresses.insert(row.remoteAddress);
            }
        }
        QMetaObject::invokeMethod(this, [this, generation, read] { tableRead(generation, *read); }, Qt::QueuedConnection);
    });
}

void FrmNetstat::tableRead(quint64 generation, TableRead &read)
{
    if (generation != m_generation)
        return;
    auto &rows = read.rows;
    if (!rows) {
        if (rows.error().code == platform::TcpTableNotSupported) {
            // The status line keeps "Please Wait Loading List...".
            endLoad();
            core::showMessage(this, QStringLiteral("not supported by this system."), QMessageBox::Information,
                              QStringLiteral("Error"));
            return;
        }
        // Said as it is, not as an empty table "as of" now.
        Label2->setText(QStringLiteral("Could not read the connection table: %1").arg(rows.error().message));
        endLoad();
        return;
    }

    m_model.setRows(std::move(rows).value());
    Q_EMIT rowsShown();

    m_pendingNames = read.addresses;
    if (m_pendingNames.isEmpty()) {
        namesSettled();
        return;
    }
    m_deadline.start(m_nameDeadline);
    // The load's own context: gone, it cancels the lookups that have not run.
    m_lookups = new QObject(this);
    m_names.lookupAddresses(read.addresses.values(), m_lookups,
                            [this, generation](const platform::IpAddress &address, const platform::HostLookup &found) {
                                nameArrived(generation, address, found);
                            });
}

void FrmNetstat::nameArrived(quint64 generation, const platform::IpAddress &address, const platform::HostLookup &found)
{
    if (generation != m_generation || !m_pendingNames.remove(address))
        return;
    if (found.error == platform::LookupOk && !found.hostName.isEmpty())
        m_model.setName(address, found.hostName.left(255));
    if (m_pendingNames.isEmpty())
        namesSettled();
}

void FrmNetstat::namesSettled()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    Label2->setText(QStringLiteral("Netstat status as of: ") + locale.toString(now.date(), QLocale::ShortFormat) +
                    QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat));
    endLoad();
}

void FrmNetstat::endLoad()
{
    m_deadline.stop();
    if (m_lookups)
        m_lookups->deleteLater(); // later: an answer delivered in its context may be what ends the load
    m_lookups = nullptr;
    unsetCursor();
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    m_loading = false;
    Q_EMIT loadFinished();
}

void FrmNetstat::Command2_Click()
{
    // The button is disabled during a load: the save list is never taken from a table in flux.
    if (m_loading)
        return;
    if (m_model.rowCount() == 0) {
        core::showMessage(this, QStringLiteral("There is nothing in the list to save."));
        return;
    }
    const QStringList lines = netstatSaveLines(Label2->text(), m_model.allRows());
    FrmNetstatSave *save = core::showSingle(*m_saveSlot, [] { return new FrmNetstatSave(); });
    save->setLines(lines);
    // The list walked every row; the selection ends on the last one.
    ListView1->setCurrentIndex(m_model.index(m_model.rowCount() - 1, 0));
}

} // namespace info
