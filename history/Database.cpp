#include "history/Database.h"

#include <QFile>

#include <sqlite3.h>

namespace history {

using platform::Error;
using platform::Result;
using platform::Status;

Result<std::unique_ptr<Database>> Database::open(const QString &path, Open mode)
{
    const int flags = mode == Open::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return Error{rc, QStringLiteral("cannot open %1: %2").arg(path, why)};
    }
    // The recorder writes every half minute; a reader waits its turn rather than failing.
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() { sqlite3_close(m_db); }

Status Database::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return platform::ok();
    Error e{sqlite3_errcode(m_db), QString::fromUtf8(message ? message : sqlite3_errmsg(m_db))};
    sqlite3_free(message);
    return e;
}

Error Database::error(const QString &what) const
{
    return Error{sqlite3_errcode(m_db), QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db)))};
}

Database::Statement::Statement(Database &db, const char *sql)
{
    if (sqlite3_prepare_v2(db.m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
    }
}

Database::Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Database::Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }

void Database::Statement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData() ? utf8.constData() : "", int(utf8.size()), SQLITE_TRANSIENT);
}

bool Database::Statement::next()
{
    if (!m_stmt)
        return false;
    m_failed = false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_failed = rc != SQLITE_DONE;
    return false;
}

bool Database::Statement::run()
{
    next();
    const bool good = !m_failed;
    reset();
    return good;
}

void Database::Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

std::int64_t Database::Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString Database::Statement::text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                             sqlite3_column_bytes(m_stmt, column));
}

} // namespace history
