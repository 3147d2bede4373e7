#include "platform/linux/store/SqliteRegistryStore.h"

#include "platform/linux/desktop/EnvironmentExpansion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

namespace platform {

namespace {

constexpr int SchemaVersion = 1;

constexpr std::array KnownRoots{RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser,
                                RegistryRoot::LocalMachine, RegistryRoot::Users,
                                RegistryRoot::CurrentConfig};

// Keys are rows named by root and full path; every key above a created key has its own row, and
// each root has a row with the empty path. NOCASE folds ASCII letters only.
constexpr const char *SchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id   INTEGER PRIMARY KEY,
    root INTEGER NOT NULL,
    path TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (root, path)
);
CREATE TABLE IF NOT EXISTS key_values (
    key_id INTEGER NOT NULL REFERENCES keys (id),
    name   TEXT NOT NULL COLLATE NOCASE,
    type   INTEGER NOT NULL,
    data   BLOB NOT NULL,
    PRIMARY KEY (key_id, name)
) WITHOUT ROWID;
)sql";

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // A null pointer would bind NULL, not the empty text.
        sqlite3_bind_text(m_stmt, index, utf8.isEmpty() ? "" : utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    bool bindBlob(int index, QByteArrayView bytes)
    {
        if (bytes.size() > std::numeric_limits<int>::max())
            return false;
        const int rc = bytes.isEmpty()
            ? sqlite3_bind_zeroblob(m_stmt, index, 0)
            : sqlite3_bind_blob(m_stmt, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        return rc == SQLITE_OK;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code; an error too when preparing failed.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QByteArray text(int column) const
    {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    }
    QByteArrayView blob(int column) const
    {
        const void *data = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return {static_cast<const char *>(data), size};
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

bool execute(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A write transaction in this program's turn (see WriteTurn), taking SQLite's write lock at once
// so that it waits (busy timeout) instead of failing halfway should a program that does not take
// turns write meanwhile. Rolled back unless committed; the turn ends with the transaction.
class WriteTransaction {
public:
    WriteTransaction(sqlite3 *db, WriteTurn &turn, std::chrono::milliseconds wait)
        : m_db(db), m_turn(turn), m_open(turn.acquire(wait) && execute(db, "BEGIN IMMEDIATE"))
    {
        if (!m_open)
            m_turn.release();
    }
    ~WriteTransaction()
    {
        if (m_open)
            execute(m_db, "ROLLBACK");
        m_turn.release();
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool begun() const { return m_open; }
    bool commit()
    {
        if (m_open && execute(m_db, "COMMIT")) {
            m_open = false;
            m_turn.release();
        }
        return m_open == false;
    }

private:
    sqlite3 *m_db;
    WriteTurn &m_turn;
    bool m_open;
};

bool knownRoot(RegistryRoot root)
{
    return std::find(KnownRoots.begin(), KnownRoots.end(), root) != KnownRoots.end();
}

// The parts of a key path; nothing when it starts with a backslash or has an empty part. One
// trailing backslash is dropped, as callers write paths like "Software\Maker\".
std::optional<QStringList> keyParts(QString path)
{
    if (path.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    if (path.isEmpty())
        return QStringList{};
    QStringList parts = path.split(QLatin1Char('\\'));
    if (parts.contains(QString()))
        return std::nullopt;
    return parts;
}

} // namespace

SqliteRegistryStore::SqliteRegistryStore(const QString &filePath, std::chrono::milliseconds busyWait)
    : m_filePath(filePath), m_busyWait(busyWait)
{
    m_status = open();
    if (!m_status && m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteRegistryStore::~SqliteRegistryStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

QString SqliteRegistryStore::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("TELLURATE_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QStringLiteral("/tellurate/registry.sqlite3");
}

Status SqliteRegistryStore::open()
{
    const auto failure = [this](const QString &what) {
        const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        return Error{RegIoFailed, what + QStringLiteral(" ") + m_filePath +
                                      (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)};
    };

    if (m_filePath.isEmpty())
        return Error{RegIoFailed, QStringLiteral("No registry file given")};
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return Error{RegIoFailed, QStringLiteral("Cannot create the folder ") + folder};

    if (sqlite3_open_v2(QFile::encodeName(m_filePath).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return failure(QStringLiteral("Cannot open the registry"));
    sqlite3_busy_timeout(m_db, int(m_busyWait.count()));
    m_turn = std::make_unique<WriteTurn>(m_filePath + QStringLiteral("-turn"));
    if (!execute(m_db, "PRAGMA foreign_keys = ON"))
        return failure(QStringLiteral("Cannot set up the registry"));

    // Opening waits for another program's writes as long as a write would: some of SQLite's busy
    // answers (switching a new file to the log, reading while another program recovers or
    // checkpoints it) come at once, without its own wait, so they are asked again.
    const auto deadline = std::chrono::steady_clock::now() + m_busyWait;
    for (;;) {
        bool busy = false;
        Status prepared = prepare(busy);
        if (prepared || !busy || std::chrono::steady_clock::now() >= deadline)
            return prepared;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Status SqliteRegistryStore::prepare(bool &busy)
{
    const auto isBusy = [](int code) {
        code &= 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
    };
    // The write-ahead log lets readers go on while another program writes.
    Statement journal(m_db, "PRAGMA journal_mode = WAL");
    const int step = journal.step();
    if (step != SQLITE_ROW || journal.text(0).toLower() != "wal") {
        // A mode other than the log, without an error, means another connection kept the switch
        // from happening now.
        busy = step == SQLITE_ROW || isBusy(step);
        return Error{RegIoFailed, QStringLiteral("Cannot use a write-ahead log for the registry ") + m_filePath +
                                      QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
    }
    journal.reset();
    m_schemaFailure = SQLITE_OK;
    const Status created = createSchema();
    // Not having had the turn in time counts as busy as well: the error code is then SQLITE_OK.
    busy = !created && (isBusy(m_schemaFailure) || m_schemaFailure == SQLITE_OK);
    return created;
}

Status SqliteRegistryStore::createSchema()
{
    const auto failure = [this] {
        m_schemaFailure = sqlite3_errcode(m_db);
        return Error{RegIoFailed, QStringLiteral("Cannot create the registry tables in ") + m_filePath +
                                      QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
    };
    const auto version = [this]() -> std::optional<qint64> {
        Statement read(m_db, "PRAGMA user_version");
        if (read.step() != SQLITE_ROW)
            return std::nullopt;
        return read.integer(0);
    };

    std::optional<qint64> current = version();
    if (!current)
        return failure();
    if (*current >= SchemaVersion)
        return ok();

    WriteTransaction transaction(m_db, *m_turn, m_busyWait);
    if (!transaction.begun())
        return failure();
    // Another program may have created the tables while this one waited for the lock.
    current = version();
    if (!current)
        return failure();
    if (*current >= SchemaVersion)
        return ok();
    if (!execute(m_db, SchemaSql))
        return failure();
    Statement insertRoot(m_db, "INSERT INTO keys (root, path) VALUES (?1, '') ON CONFLICT DO NOTHING");
    for (const RegistryRoot root : KnownRoots) {
        insertRoot.reset();
        insertRoot.bind(1, qint64(root));
        if (insertRoot.step() != SQLITE_DONE)
            return failure();
    }
    if (!execute(m_db, "PRAGMA user_version = 1") || !transaction.commit())
        return failure();
    return ok();
}

RegistryKey SqliteRegistryStore::addHandle(qint64 rowId, std::uint32_t access)
{
    const RegistryKey key = ++m_lastHandle;
    m_handles.emplace(key, OpenKey{rowId, access});
    return key;
}

const SqliteRegistryStore::OpenKey *SqliteRegistryStore::findHandle(RegistryKey key) const
{
    const auto it = m_handles.find(key);
    return it == m_handles.end() ? nullptr : &it->second;
}

const SqliteRegistryStore::OpenKey *SqliteRegistryStore::handleWith(RegistryKey key, std::uint32_t access,
                                                                   RegistryCode &code) const
{
    const OpenKey *open = findHandle(key);
    code = !open ? RegInvalidHandle : !(open->access & access) ? RegAccessDenied : RegSuccess;
    return code == RegSuccess ? open : nullptr;
}

RegistryCode SqliteRegistryStore::checkKeyPath(RegistryRoot root, const QString &path, QStringList &parts) const
{
    if (!m_db)
        return RegIoFailed;
    if (!knownRoot(root))
        return RegInvalidHandle;
    const std::optional<QStringList> checked = keyParts(path);
    if (!checked)
        return RegBadPathname;
    parts = *checked;
    return RegSuccess;
}

RegistryCode SqliteRegistryStore::createKey(RegistryRoot root, const QString &path, RegistryKey &key)
{
    key = 0;
    QStringList parts;
    if (const RegistryCode refused = checkKeyPath(root, path, parts); refused != RegSuccess)
        return refused;

    WriteTransaction transaction(m_db, *m_turn, m_busyWait);
    if (!transaction.begun())
        return RegIoFailed;
    Statement insert(m_db, "INSERT INTO keys (root, path) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    for (qsizetype depth = 1; depth <= parts.size(); ++depth) {
        insert.reset();
        insert.bind(1, qint64(root));
        insert.bind(2, parts.first(depth).join(QLatin1Char('\\')));
        if (insert.step() != SQLITE_DONE)
            return RegIoFailed;
    }
    Statement select(m_db, "SELECT id FROM keys WHERE root = ?1 AND path = ?2");
    select.bind(1, qint64(root));
    select.bind(2, parts.join(QLatin1Char('\\')));
    if (select.step() != SQLITE_ROW)
        return RegIoFailed;
    const qint64 rowId = select.integer(0);
    select.reset(); // an unfinished statement would keep the transaction from committing
    if (!transaction.commit())
        return RegIoFailed;
    key = addHandle(rowId, KeyAllAccess);
    return RegSuccess;
}

RegistryCode SqliteRegistryStore::openKey(RegistryRoot root, const QString &path, std::uint32_t access,
                                          RegistryKey &key)
{
    key = 0;
    QStringList parts;
    if (const RegistryCode refused = checkKeyPath(root, path, parts); refused != RegSuccess)
        return refused;

    Statement select(m_db, "SELECT id FROM keys WHERE root = ?1 AND path = ?2");
    select.bind(1, qint64(root));
    select.bind(2, parts.join(QLatin1Char('\\')));
    switch (select.step()) {
    case SQLITE_ROW:
        key = addHandle(select.integer(0), access);
        return RegSuccess;
    case SQLITE_DONE:
        return RegNotFound;
    default:
        return RegIoFailed;
    }
}

RegistryCode SqliteRegistryStore::setValue(RegistryKey key, const QString &name, std::uint32_t type,
                                           QByteArrayView data)
{
    RegistryCode refused;
    const OpenKey *open = handleWith(key, KeySetValue, refused);
    if (!open)
        return refused;

    WriteTransaction transaction(m_db, *m_turn, m_busyWait);
    if (!transaction.begun())
        return RegIoFailed;
    Statement upsert(m_db, "INSERT INTO key_values (key_id, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                           "ON CONFLICT (key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, open->rowId);
    upsert.bind(2, name);
    upsert.bind(3, qint64(type));
    if (!upsert.bindBlob(4, data) || upsert.step() != SQLITE_DONE || !transaction.commit())
        return RegIoFailed;
    return RegSuccess;
}

RegistryQuery SqliteRegistryStore::queryValue(RegistryKey key, const QString &name, std::span<char> buffer)
{
    RegistryCode refused;
    const OpenKey *open = handleWith(key, KeyQueryValue, refused);
    if (!open)
        return {refused};

    Statement select(m_db, "SELECT type, data FROM key_values WHERE key_id = ?1 AND name = ?2");
    select.bind(1, open->rowId);
    select.bind(2, name);
    const int step = select.step();
    if (step == SQLITE_DONE)
        return {RegNotFound};
    if (step != SQLITE_ROW)
        return {RegIoFailed};

    const auto type = static_cast<std::uint32_t>(select.integer(0));
    const QByteArrayView data = select.blob(1);
    const auto size = static_cast<std::uint32_t>(data.size());
    if (buffer.data() == nullptr && buffer.empty())
        return {RegSuccess, type, size};
    if (static_cast<std::size_t>(data.size()) > buffer.size())
        return {RegMoreData, type, size};
    if (!data.isEmpty())
        std::memcpy(buffer.data(), data.data(), data.size());
    return {RegSuccess, type, size};
}

RegistryCode SqliteRegistryStore::deleteValue(RegistryKey key, const QString &name)
{
    RegistryCode refused;
    const OpenKey *open = handleWith(key, KeySetValue, refused);
    if (!open)
        return refused;

    WriteTransaction transaction(m_db, *m_turn, m_busyWait);
    if (!transaction.begun())
        return RegIoFailed;
    Statement remove(m_db, "DELETE FROM key_values WHERE key_id = ?1 AND name = ?2");
    remove.bind(1, open->rowId);
    remove.bind(2, name);
    if (remove.step() != SQLITE_DONE)
        return RegIoFailed;
    const bool removed = sqlite3_changes(m_db) > 0;
    if (!transaction.commit())
        return RegIoFailed;
    return removed ? RegSuccess : RegNotFound;
}

RegistryCode SqliteRegistryStore::closeKey(RegistryKey key)
{
    return m_handles.erase(key) ? RegSuccess : RegInvalidHandle;
}

std::uint32_t SqliteRegistryStore::expandEnvironmentStrings(QByteArrayView source,
                                                            std::span<char> output) const
{
    return platform::expandEnvironmentStrings(source, output, processEnvironmentValue);
}

} // namespace platform
