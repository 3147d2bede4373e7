#pragma once

#include "platform/Result.h"

#include <QString>

#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace history {

// A SQLite connection and its statements, with failures as values.
class Database {
public:
    enum class Open { ReadWriteCreate, ReadOnly };

    static platform::Result<std::unique_ptr<Database>> open(const QString &path, Open mode);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs SQL that returns no rows (several statements allowed).
    platform::Status exec(const char *sql);
    // The connection's last error, as a sentence.
    platform::Error error(const QString &what) const;
    sqlite3 *handle() const { return m_db; }

    // One prepared statement, finalised with the object.
    class Statement {
    public:
        Statement(Database &db, const char *sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        bool ok() const { return m_stmt != nullptr; }
        void bind(int index, std::int64_t value);
        void bind(int index, const QString &text);
        // True while rows come; false when done or failed (see failed()).
        bool next();
        bool failed() const { return m_failed; }
        // Runs a statement that returns no rows; false when it failed.
        bool run();
        void reset();
        std::int64_t integer(int column) const;
        QString text(int column) const;

    private:
        sqlite3_stmt *m_stmt = nullptr;
        bool m_failed = false;
    };

private:
    explicit Database(sqlite3 *db) : m_db(db) {}
    sqlite3 *m_db = nullptr;
};

} // namespace history
