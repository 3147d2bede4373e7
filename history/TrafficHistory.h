#pragma once

#include "history/Database.h"
#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace history {

enum class Level { FiveMinutes, Hours, Days, Months };

// One row of a level: its period and the bytes received and sent in it. `start` is the period's
// first second (epoch) for 5-minute and hourly rows; `period` is what people read: a local
// "2026-03-29 14:05", "2026-03-29 14:00", "2026-03-29" or "2026-03".
struct HistoryRow {
    QString period;
    std::int64_t start = 0;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

// The readers' side of the recorder's database. Opens it read-only: reading never changes it.
class TrafficHistory {
public:
    // Fails (code ENOENT) when there is no database at `path`.
    static platform::Result<std::unique_ptr<TrafficHistory>> open(const QString &path);

    platform::Result<QStringList> interfaces();
    // The rows of the level from calendar time `from` on (all with 0), oldest first, for one
    // interface or, with an empty name, summed over all.
    platform::Result<std::vector<HistoryRow>> rows(Level level, const QString &interfaceName, std::int64_t from = 0);
    // The `count` days with the most traffic (received plus sent), most first.
    platform::Result<std::vector<HistoryRow>> topDays(const QString &interfaceName, int count);
    // The calendar time of the recorder's last sample; none before its first.
    platform::Result<std::optional<std::int64_t>> lastWrite();

private:
    explicit TrafficHistory(std::unique_ptr<Database> db) : m_db(std::move(db)) {}
    std::unique_ptr<Database> m_db;
};

// The database the recorder writes and the window reads: $STATORRA_DB when set, else the
// recorder service's state folder.
QString databasePath();
inline constexpr const char *kSystemDatabase = "/var/lib/statorra/traffic.sqlite3";

} // namespace history
