#include "history/TrafficHistory.h"

#include "history/TrafficSlices.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>

namespace history {

using platform::Error;
using platform::Result;

namespace {

struct LevelSql {
    const char *table;
    const char *key;
    bool timed; // keyed by a start time rather than a date text
};

LevelSql sqlOf(Level level)
{
    switch (level) {
    case Level::FiveMinutes: return {"fiveminute", "start", true};
    case Level::Hours: return {"hour", "start", true};
    case Level::Days: return {"day", "day", false};
    case Level::Months: return {"month", "month", false};
    }
    return {"day", "day", false};
}

QString periodOf(std::int64_t start)
{
    return QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString databasePath()
{
    const QString chosen = qEnvironmentVariable("STATORRA_DB");
    return chosen.isEmpty() ? QString::fromLatin1(kSystemDatabase) : chosen;
}

Result<std::unique_ptr<TrafficHistory>> TrafficHistory::open(const QString &path)
{
    if (!QFileInfo::exists(path))
        return Error{ENOENT, QStringLiteral("no traffic recording at %1").arg(path)};
    auto db = Database::open(path, Database::Open::ReadOnly);
    if (!db)
        return db.error();
    return std::unique_ptr<TrafficHistory>(new TrafficHistory(std::move(db).value()));
}

Result<QStringList> TrafficHistory::interfaces()
{
    Database::Statement q(*m_db, "SELECT name FROM interfaces ORDER BY name");
    QStringList names;
    while (q.next())
        names << q.text(0);
    if (q.failed() || !q.ok())
        return m_db->error(QStringLiteral("cannot read the interfaces"));
    return names;
}

Result<std::vector<HistoryRow>> TrafficHistory::rows(Level level, const QString &interfaceName, std::int64_t from)
{
    const LevelSql l = sqlOf(level);
    // The interfaces first, then a range of each one's rows along the table's key (interface,
    // time): a join with the name test in it would read every row of the table.
    const QByteArray sql = QStringLiteral(
        "SELECT t.%1, SUM(t.rx), SUM(t.tx) FROM %2 t "
        "WHERE t.interface_id IN (SELECT id FROM interfaces WHERE ?1 = '' OR name = ?1) AND t.%1 >= ?2 "
        "GROUP BY t.%1 ORDER BY t.%1")
                               .arg(QLatin1String(l.key), QLatin1String(l.table))
                               .toUtf8();
    Database::Statement q(*m_db, sql.constData());
    q.bind(1, interfaceName);
    if (l.timed)
        q.bind(2, from);
    else if (level == Level::Days)
        q.bind(2, from ? localDay(from) : QString());
    else
        q.bind(2, from ? localMonth(from) : QString());
    std::vector<HistoryRow> rows;
    while (q.next()) {
        HistoryRow r;
        if (l.timed) {
            r.start = q.integer(0);
            r.period = periodOf(r.start);
        } else {
            r.period = q.text(0);
        }
        r.rx = std::uint64_t(q.integer(1));
        r.tx = std::uint64_t(q.integer(2));
        rows.push_back(std::move(r));
    }
    if (q.failed() || !q.ok())
        return m_db->error(QStringLiteral("cannot read the %1 rows").arg(QLatin1String(l.table)));
    return rows;
}

Result<std::vector<HistoryRow>> TrafficHistory::topDays(const QString &interfaceName, int count)
{
    Database::Statement q(*m_db,
        "SELECT t.day, SUM(t.rx) AS r, SUM(t.tx) AS s FROM day t "
        "WHERE t.interface_id IN (SELECT id FROM interfaces WHERE ?1 = '' OR name = ?1) "
        "GROUP BY t.day ORDER BY r + s DESC, t.day DESC LIMIT ?2");
    q.bind(1, interfaceName);
    q.bind(2, std::int64_t(count));
    std::vector<HistoryRow> rows;
    while (q.next())
        rows.push_back(HistoryRow{q.text(0), 0, std::uint64_t(q.integer(1)), std::uint64_t(q.integer(2))});
    if (q.failed() || !q.ok())
        return m_db->error(QStringLiteral("cannot read the top days"));
    return rows;
}

Result<std::optional<std::int64_t>> TrafficHistory::lastWrite()
{
    Database::Statement q(*m_db, "SELECT value FROM meta WHERE key = 'last_write'");
    std::optional<std::int64_t> at;
    if (q.next())
        at = q.integer(0);
    if (q.failed() || !q.ok())
        return m_db->error(QStringLiteral("cannot read the recording's state"));
    return at;
}

} // namespace history
