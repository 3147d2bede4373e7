#include "history/TrafficStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace history {

using platform::Error;
using platform::Result;
using platform::Status;

namespace {

// Byte totals and raw counters are unsigned 64-bit; SQLite keeps signed 64-bit integers, so
// counters are stored bit for bit (totals never come near 2^63).
std::int64_t stored(std::uint64_t v) { return std::int64_t(v); }
std::uint64_t loaded(std::int64_t v) { return std::uint64_t(v); }

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS interfaces (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS counters (
    interface_id INTEGER PRIMARY KEY REFERENCES interfaces (id),
    ifindex      INTEGER NOT NULL,
    rx           INTEGER NOT NULL,
    tx           INTEGER NOT NULL,
    wall         INTEGER NOT NULL,
    since_boot   INTEGER NOT NULL,
    boot_id      TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS fiveminute (
    interface_id INTEGER NOT NULL, start INTEGER NOT NULL, rx INTEGER NOT NULL, tx INTEGER NOT NULL,
    PRIMARY KEY (interface_id, start)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS hour (
    interface_id INTEGER NOT NULL, start INTEGER NOT NULL, rx INTEGER NOT NULL, tx INTEGER NOT NULL,
    PRIMARY KEY (interface_id, start)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS day (
    interface_id INTEGER NOT NULL, day TEXT NOT NULL, rx INTEGER NOT NULL, tx INTEGER NOT NULL,
    PRIMARY KEY (interface_id, day)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS month (
    interface_id INTEGER NOT NULL, month TEXT NOT NULL, rx INTEGER NOT NULL, tx INTEGER NOT NULL,
    PRIMARY KEY (interface_id, month)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT OR IGNORE INTO meta VALUES ('schema', 1);
)sql";

Error fromErrno(int err, const QString &what)
{
    return Error{err, QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)))};
}

// Takes the recorder's lock on `lockPath` and writes our process id into it.
Result<int> takeLock(const QString &lockPath, const QString &databasePath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fromErrno(errno, QStringLiteral("cannot create %1").arg(lockPath));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (err != EWOULDBLOCK)
            return fromErrno(err, QStringLiteral("cannot lock %1").arg(lockPath));
        const QString owner = n > 0 ? QStringLiteral(" (process %1)").arg(QString::fromLatin1(text).trimmed())
                                    : QString();
        return Error{EBUSY, QStringLiteral("another recorder%1 is already recording into %2").arg(owner, databasePath)};
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        // The lock holds without the note; only the message of a second recorder is poorer.
    }
    return fd;
}

} // namespace

QString recorderLockPath(const QString &databasePath) { return databasePath + QStringLiteral(".lock"); }

Result<std::unique_ptr<TrafficStore>> TrafficStore::open(const QString &path, Durability durability)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fromErrno(QFileInfo(folder).exists() ? ENOTDIR : EACCES, QStringLiteral("cannot create %1").arg(folder));
    auto lock = takeLock(recorderLockPath(path), path);
    if (!lock)
        return lock.error();
    auto db = Database::open(path, Database::Open::ReadWriteCreate);
    if (!db) {
        ::close(*lock);
        return db.error();
    }
    // A rollback journal rather than a write-ahead log: readers (the window, scripts) may have
    // only read access to the recorder's folder, and that suffices for it.
    const char *pragmas = durability == Durability::Full
                              ? "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                              : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;";
    Status prepared = (*db)->exec(pragmas);
    if (prepared)
        prepared = (*db)->exec(kSchema);
    if (!prepared) {
        ::close(*lock);
        return Error{prepared.error().code,
                     QStringLiteral("cannot prepare %1: %2").arg(path, prepared.error().message)};
    }
    return std::unique_ptr<TrafficStore>(new TrafficStore(path, std::move(db).value(), *lock));
}

TrafficStore::TrafficStore(QString path, std::unique_ptr<Database> db, int lockFd)
    : m_path(std::move(path)), m_db(std::move(db)), m_lockFd(lockFd)
{
}

TrafficStore::~TrafficStore()
{
    m_db.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

Result<std::map<QString, CounterState>> TrafficStore::counterStates()
{
    Database::Statement q(*m_db, "SELECT i.name, c.ifindex, c.rx, c.tx, c.wall, c.since_boot, c.boot_id "
                                 "FROM counters c JOIN interfaces i ON i.id = c.interface_id");
    std::map<QString, CounterState> states;
    while (q.next()) {
        CounterState s;
        s.ifindex = int(q.integer(1));
        s.rx = loaded(q.integer(2));
        s.tx = loaded(q.integer(3));
        s.at = SampleTime{q.integer(4), q.integer(5), q.text(6).toLatin1()};
        states.emplace(q.text(0), s);
    }
    if (q.failed())
        return m_db->error(QStringLiteral("cannot read the last counters"));
    return states;
}

Result<std::int64_t> TrafficStore::interfaceId(const QString &name)
{
    if (const auto it = m_ids.find(name); it != m_ids.end())
        return it->second;
    Database::Statement insert(*m_db, "INSERT OR IGNORE INTO interfaces (name) VALUES (?1)");
    insert.bind(1, name);
    Database::Statement select(*m_db, "SELECT id FROM interfaces WHERE name = ?1");
    select.bind(1, name);
    if (!insert.run() || !select.next())
        return m_db->error(QStringLiteral("cannot add interface %1").arg(name));
    const std::int64_t id = select.integer(0);
    m_ids.emplace(name, id);
    return id;
}

Status TrafficStore::commit(const std::vector<InterfaceUpdate> &updates, std::int64_t now)
{
    if (Status begun = m_db->exec("BEGIN IMMEDIATE"); !begun)
        return begun;
    auto rollback = [this](const Error &e) {
        m_db->exec("ROLLBACK");
        m_ids.clear(); // ids added in the rolled-back transaction are gone
        return e;
    };

    Database::Statement counters(*m_db,
        "INSERT INTO counters VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (interface_id) DO UPDATE SET "
        "ifindex = ?2, rx = ?3, tx = ?4, wall = ?5, since_boot = ?6, boot_id = ?7");
    Database::Statement five(*m_db,
        "INSERT INTO fiveminute VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET rx = rx + ?3, tx = tx + ?4");
    Database::Statement hour(*m_db,
        "INSERT INTO hour VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET rx = rx + ?3, tx = tx + ?4");
    Database::Statement day(*m_db,
        "INSERT INTO day VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET rx = rx + ?3, tx = tx + ?4");
    Database::Statement month(*m_db,
        "INSERT INTO month VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET rx = rx + ?3, tx = tx + ?4");
    Database::Statement last(*m_db, "INSERT OR REPLACE INTO meta VALUES ('last_write', ?1)");

    for (const InterfaceUpdate &u : updates) {
        const auto id = interfaceId(u.name);
        if (!id)
            return rollback(id.error());
        counters.bind(1, *id);
        counters.bind(2, u.next.ifindex);
        counters.bind(3, stored(u.next.rx));
        counters.bind(4, stored(u.next.tx));
        counters.bind(5, u.next.at.wall);
        counters.bind(6, u.next.at.sinceBoot);
        counters.bind(7, QString::fromLatin1(u.next.at.bootId));
        if (!counters.run())
            return rollback(m_db->error(QStringLiteral("cannot store the counters of %1").arg(u.name)));
        for (const Slice &s : u.slices) {
            auto add = [&](Database::Statement &q, auto key) {
                q.bind(1, *id);
                q.bind(2, key);
                q.bind(3, stored(s.rx));
                q.bind(4, stored(s.tx));
                return q.run();
            };
            const bool good = (!s.fiveMinute || add(five, *s.fiveMinute)) && add(hour, s.hour) && add(day, s.day)
                              && add(month, s.month);
            if (!good)
                return rollback(m_db->error(QStringLiteral("cannot add the traffic of %1").arg(u.name)));
        }
    }
    last.bind(1, now);
    if (!last.run())
        return rollback(m_db->error(QStringLiteral("cannot note the time of the sample")));
    if (const std::int64_t thisHour = hourStart(now); thisHour != m_prunedHour) {
        if (Status pruned = prune(now); !pruned)
            return rollback(pruned.error());
        m_prunedHour = thisHour;
    }
    if (Status committed = m_db->exec("COMMIT"); !committed)
        return rollback(committed.error());
    return platform::ok();
}

Status TrafficStore::prune(std::int64_t now)
{
    // Per interface, so that each delete walks the primary key instead of the whole table.
    Database::Statement five(*m_db,
        "DELETE FROM fiveminute WHERE interface_id IN (SELECT id FROM interfaces) AND start < ?1");
    five.bind(1, now - kFiveMinuteKeep);
    Database::Statement hour(*m_db,
        "DELETE FROM hour WHERE interface_id IN (SELECT id FROM interfaces) AND start < ?1");
    hour.bind(1, now - 60 * 86400);
    // Ten years of days: the same date ten years back.
    Database::Statement day(*m_db,
        "DELETE FROM day WHERE interface_id IN (SELECT id FROM interfaces) AND day < ?1");
    const QString today = localDay(now);
    day.bind(1, QString::number(today.left(4).toInt() - 10) + today.mid(4));
    if (!five.run() || !hour.run() || !day.run())
        return m_db->error(QStringLiteral("cannot drop old rows"));
    return platform::ok();
}

} // namespace history
