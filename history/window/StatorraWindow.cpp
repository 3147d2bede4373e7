#include "history/window/StatorraWindow.h"

#include "history/window/HistoryPage.h"
#include "history/window/Units.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace {

// A recording whose last sample is older than this has no recorder behind it.
constexpr std::int64_t kStale = 5 * 60;

} // namespace

QString StatorraWindow::notRecordingText(const QString &path)
{
    return tr("No traffic is being recorded into %1.\n"
              "Start the recorder service: sudo systemctl enable --now statorra-recorder.service\n"
              "or, without systemd, keep \"statorra --record\" running in a terminal.")
        .arg(path);
}

StatorraWindow::StatorraWindow(QString databasePath, Clock now, QWidget *parent)
    : QWidget(parent), cboInterface(new QComboBox), lblSummary(new QLabel), lblNotRecording(new QLabel),
      tabs(new QTabWidget), m_path(std::move(databasePath)),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentSecsSinceEpoch(); })),
      m_watcher(new QFileSystemWatcher(this))
{
    setObjectName(QStringLiteral("StatorraWindow"));
    setWindowTitle(QStringLiteral("Statorra"));
    cboInterface->setObjectName(QStringLiteral("cboInterface"));
    cboInterface->setAccessibleDescription(QStringLiteral("cboInterface"));
    cboInterface->setAccessibleName(tr("Interface"));
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNotRecording->setObjectName(QStringLiteral("lblNotRecording"));
    lblNotRecording->setWordWrap(true);
    lblNotRecording->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNotRecording->setStyleSheet(QStringLiteral("QLabel { background: #fff4c0; padding: 6px; }"));
    tabs->setObjectName(QStringLiteral("tabs"));

    const char *names[] = {"pageHours", "pageDays", "pageMonths", "pageYears", "pageTopDays"};
    const QString titles[] = {tr("Hours"), tr("Days"), tr("Months"), tr("Years"), tr("Top days")};
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i] = new HistoryPage(QString::fromLatin1(names[i]), i == 4);
        tabs->addTab(m_pages[i], titles[i]);
    }

    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(tr("Interface:"));
    caption->setBuddy(cboInterface);
    top->addWidget(caption);
    top->addWidget(cboInterface);
    top->addWidget(lblSummary, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblNotRecording);
    layout->addWidget(tabs, 1);
    resize(900, 560);

    connect(cboInterface, &QComboBox::activated, this, [this] { refresh(); });
    m_settle.setSingleShot(true);
    m_settle.setInterval(300);
    connect(&m_settle, &QTimer::timeout, this, &StatorraWindow::refresh);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    m_fallback.setInterval(30000);
    connect(&m_fallback, &QTimer::timeout, this, &StatorraWindow::refresh);
    m_fallback.start();

    refresh();
}

void StatorraWindow::watch()
{
    // The recorder rewrites the file in place at every sample; its folder tells of the file
    // appearing. Both are watched again after each read, as a replaced file drops its watch.
    const QStringList wanted{m_path, QFileInfo(m_path).absolutePath()};
    for (const QString &path : wanted)
        if (QFileInfo::exists(path) && !m_watcher->files().contains(path) && !m_watcher->directories().contains(path))
            m_watcher->addPath(path);
}

void StatorraWindow::showProblem(const QString &text)
{
    lblNotRecording->setText(text);
    lblNotRecording->setVisible(true);
}

void StatorraWindow::refresh()
{
    watch();
    const std::int64_t now = m_now();
    auto history = history::TrafficHistory::open(m_path);
    if (!history) {
        m_report = history::HistoryReport{};
        showProblem(history.error().code == ENOENT ? notRecordingText(m_path) : history.error().message);
    } else {
        const QString chosen = cboInterface->currentData().toString();
        auto report = history::buildReport(**history, chosen, now);
        if (!report) {
            // A read that failed (the recorder busy for long, a damaged file) keeps what is shown.
            showProblem(tr("Cannot read the recording: %1").arg(report.error().message));
            return;
        }
        m_report = std::move(report).value();
        if (!m_report.lastWrite)
            showProblem(notRecordingText(m_path));
        else if (now - *m_report.lastWrite > kStale)
            showProblem(tr("The recording stopped at %1.\n")
                            .arg(QDateTime::fromSecsSinceEpoch(*m_report.lastWrite).toString(Qt::ISODate)) +
                        notRecordingText(m_path));
        else
            lblNotRecording->setVisible(false);
    }

    // The interface list, keeping the choice while that interface is recorded.
    const QString chosen = cboInterface->currentData().toString();
    cboInterface->clear();
    cboInterface->addItem(tr("All interfaces"), QString());
    for (const QString &name : m_report.interfaces)
        cboInterface->addItem(name, name);
    cboInterface->setCurrentIndex(std::max(cboInterface->findData(chosen), 0));

    for (std::size_t i = 0; i < 4; ++i)
        m_pages[i]->display(m_report.tables[i]);
    m_pages[4]->display(m_report.topDays);

    const auto &today = m_report.today;
    const auto &month = m_report.thisMonth;
    lblSummary->setText(tr("Today: %1 received, %2 sent.  This month: %3 received, %4 sent, about %5 by its end.")
                            .arg(units::kilobytes(double(today.rx)), units::kilobytes(double(today.tx)),
                                 units::kilobytes(double(month.rx)), units::kilobytes(double(month.tx)),
                                 units::kilobytes(double(m_report.monthEstimate))));
}
