#pragma once

#include "history/Database.h"
#include "history/TrafficSlices.h"
#include "history/TrafficStep.h"
#include "platform/Result.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace history {

// What one sample changes for one interface: its new counters and the traffic to add.
struct InterfaceUpdate {
    QString name;
    CounterState next;
    std::vector<Slice> slices;
};

// The recorder's side of the database: the last counters of every interface and the 5-minute,
// hourly, daily and monthly totals. One recorder at a time: opening takes a lock beside the
// database that the kernel drops when the process ends, however it ends.
//
// Each sample is one transaction (counters and totals together), written through to the disk
// before the next sample, so a crash or power loss loses at most the sample being written and
// never leaves totals that disagree with the counters.
class TrafficStore {
public:
    enum class Durability {
        Full,    // every commit reaches the disk before commit() returns
        Relaxed, // for synthetic histories in tests and benches
    };

    // Opens (creating it and its folder when missing) the database at `path` for recording.
    // Refuses when another recorder holds it.
    static platform::Result<std::unique_ptr<TrafficStore>> open(const QString &path,
                                                                Durability durability = Durability::Full);
    ~TrafficStore();

    // The last counters per interface name.
    platform::Result<std::map<QString, CounterState>> counterStates();
    // Adds one sample's updates in one transaction, and drops rows past their keep time once an
    // hour. `now` is the sample's calendar time.
    platform::Status commit(const std::vector<InterfaceUpdate> &updates, std::int64_t now);
    // Drops 5-minute rows older than 2 days, hourly older than 60 days, daily older than 10 years.
    platform::Status prune(std::int64_t now);

    const QString &path() const { return m_path; }

private:
    TrafficStore(QString path, std::unique_ptr<Database> db, int lockFd);
    platform::Result<std::int64_t> interfaceId(const QString &name);

    QString m_path;
    std::unique_ptr<Database> m_db;
    int m_lockFd = -1;
    std::int64_t m_prunedHour = 0;
    std::map<QString, std::int64_t> m_ids;
};

// The lock file that marks the recorder of a database.
QString recorderLockPath(const QString &databasePath);

} // namespace history
