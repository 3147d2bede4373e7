#pragma once

#include "platform/RegistryStore.h"
#include "platform/Result.h"
#include "platform/linux/store/WriteTurn.h"

#include <chrono>
#include <memory>
#include <unordered_map>

struct sqlite3;

namespace platform {

// The registry in one SQLite file, shared safely by several programs at once (write-ahead log,
// every write in its own BEGIN IMMEDIATE transaction in the program's turn, see WriteTurn and the
// FILE-turn lock file, a busy timeout). Key paths and value names
// compare without regard to ASCII case (letters beyond ASCII compare exactly). Keys are never
// removed, so an open handle stays valid whatever another program does.
//
// One object per thread: the object itself is not guarded against concurrent calls.
class SqliteRegistryStore final : public RegistryStore {
public:
    // The longest an open or a write waits for other programs' writes.
    static constexpr std::chrono::milliseconds DefaultBusyWait{10000};

    // Opens, creating when absent, the database at `filePath` and its folder. When that fails,
    // status() says why and every operation answers RegIoFailed.
    explicit SqliteRegistryStore(const QString &filePath = defaultPath(),
                                 std::chrono::milliseconds busyWait = DefaultBusyWait);
    ~SqliteRegistryStore() override;
    SqliteRegistryStore(const SqliteRegistryStore &) = delete;
    SqliteRegistryStore &operator=(const SqliteRegistryStore &) = delete;

    // $TELLURATE_REGISTRY when set and not empty, else <XDG data home>/tellurate/registry.sqlite3.
    static QString defaultPath();

    const Status &status() const { return m_status; }
    QString filePath() const { return m_filePath; }

    RegistryCode createKey(RegistryRoot root, const QString &path, RegistryKey &key) override;
    RegistryCode openKey(RegistryRoot root, const QString &path, std::uint32_t access,
                         RegistryKey &key) override;
    RegistryCode setValue(RegistryKey key, const QString &name, std::uint32_t type,
                          QByteArrayView data) override;
    RegistryQuery queryValue(RegistryKey key, const QString &name, std::span<char> buffer) override;
    RegistryCode deleteValue(RegistryKey key, const QString &name) override;
    RegistryCode closeKey(RegistryKey key) override;
    std::uint32_t expandEnvironmentStrings(QByteArrayView source,
                                           std::span<char> output) const override;

private:
    struct OpenKey {
        qint64 rowId = 0;
        std::uint32_t access = 0;
    };

    Status open();
    // Log mode and tables; busy tells whether another program's lock was the reason of a failure.
    Status prepare(bool &busy);
    Status createSchema();
    RegistryKey addHandle(qint64 rowId, std::uint32_t access);
    const OpenKey *findHandle(RegistryKey key) const;
    // Whether the store is open, the root known and the path well formed; the path's parts.
    RegistryCode checkKeyPath(RegistryRoot root, const QString &path, QStringList &parts) const;
    // The open key behind `key` when it grants `access`; else null, with the reason in `code`.
    const OpenKey *handleWith(RegistryKey key, std::uint32_t access, RegistryCode &code) const;

    QString m_filePath;
    std::chrono::milliseconds m_busyWait;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<WriteTurn> m_turn;
    int m_schemaFailure = 0;   // SQLite's code when createSchema last failed
    Status m_status{Done{}};
    std::unordered_map<RegistryKey, OpenKey> m_handles;
    RegistryKey m_lastHandle = 0;
};

} // namespace platform
