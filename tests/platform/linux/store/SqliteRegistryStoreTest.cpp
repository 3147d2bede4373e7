#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace platform;

namespace {

using testing_support::ScopedEnvironment;

struct Stored {
    std::uint32_t type = RegNone;
    QByteArray bytes;
};

// Reads a whole value the way callers that do not know its size do: ask for the size, then read.
std::optional<Stored> readValue(RegistryStore &store, RegistryKey key, const QString &name)
{
    const RegistryQuery size = store.queryValue(key, name, {});
    if (size.code != RegSuccess)
        return std::nullopt;
    std::vector<char> buffer(size.size + 1);
    const RegistryQuery read = store.queryValue(key, name, std::span<char>(buffer.data(), size.size));
    if (read.code != RegSuccess || read.type != size.type || read.size != size.size)
        return std::nullopt;
    return Stored{read.type, QByteArray(buffer.data(), read.size)};
}

class SqliteRegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<SqliteRegistryStore>(file());
        ASSERT_TRUE(m_store->status().ok()) << qPrintable(m_store->status().error().message);
    }

    QString file() const { return m_dir.filePath(QStringLiteral("registry.sqlite3")); }

    RegistryKey create(const QString &path, RegistryRoot root = RegistryRoot::LocalMachine)
    {
        RegistryKey key = 0;
        EXPECT_EQ(m_store->createKey(root, path, key), RegSuccess) << qPrintable(path);
        return key;
    }

    RegistryCode open(const QString &path, RegistryKey &key, std::uint32_t access = KeyRead,
                      RegistryRoot root = RegistryRoot::LocalMachine)
    {
        return m_store->openKey(root, path, access, key);
    }

    void set(RegistryKey key, const QString &name, std::uint32_t type, const QByteArray &bytes)
    {
        ASSERT_EQ(m_store->setValue(key, name, type, bytes), RegSuccess) << qPrintable(name);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteRegistryStore> m_store;
};

TEST_F(SqliteRegistryStoreTest, EveryKindKeepsItsTypeAndExactBytesAcrossReopening)
{
    const struct {
        const char *name;
        std::uint32_t type;
        QByteArray bytes;
    } cases[] = {
        {"text", RegSz, QByteArray("4288", 5)},
        {"text without terminator", RegSz, QByteArray("abc")},
        {"expandable", RegExpandSz, QByteArray("%SystemRoot%\\System32", 22)},
        {"multi", RegMultiSz, QByteArray("one\0two\0\0", 9)},
        {"dword", RegDword, QByteArray("\x05\x00\x00\x00", 4)},
        {"big endian", RegDwordBigEndian, QByteArray("\x00\x00\x01\x00", 4)},
        {"binary", RegBinary, QByteArray("\x00\xff\x80\x7f\x00\x01", 6)},
        {"empty binary", RegBinary, QByteArray()},
        {"unlisted kind", 11, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"large", RegBinary, QByteArray(70000, '\xa5')},
    };
    const RegistryKey key = create(QStringLiteral("Software\\Kinds"));
    for (const auto &c : cases)
        set(key, QString::fromLatin1(c.name), c.type, c.bytes);
    EXPECT_EQ(m_store->closeKey(key), RegSuccess);

    // A second connection proves the values are in the file, not only in this object.
    SqliteRegistryStore other(file());
    RegistryKey reopened = 0;
    ASSERT_EQ(other.openKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Kinds"), KeyRead, reopened),
              RegSuccess);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Stored> stored = readValue(other, reopened, QString::fromLatin1(c.name));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, c.type);
        EXPECT_EQ(stored->bytes.toHex(), c.bytes.toHex());
    }
}

TEST_F(SqliteRegistryStoreTest, RewritingAValueReplacesKindAndBytes)
{
    const RegistryKey key = create(QStringLiteral("System\\CurrentControlSet\\Services\\VxD\\MSTCP"));
    set(key, QStringLiteral("DefaultTTL"), RegSz, QByteArray("128", 4));
    set(key, QStringLiteral("DefaultTTL"), RegDword, QByteArray("\x80\x00\x00\x00", 4));
    const std::optional<Stored> stored = readValue(*m_store, key, QStringLiteral("DefaultTTL"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, RegDword);
    EXPECT_EQ(stored->bytes, QByteArray("\x80\x00\x00\x00", 4));
}

TEST_F(SqliteRegistryStoreTest, KeyPathsAndValueNamesIgnoreAsciiCase)
{
    const RegistryKey key = create(QStringLiteral("Software\\Quenmar\\KQ7R\\IO\\"));
    set(key, QStringLiteral("chkMTU"), RegSz, QByteArray("1", 2));
    set(key, QStringLiteral("CHKmtu"), RegSz, QByteArray("0", 2)); // the same value again

    RegistryKey other = 0;
    ASSERT_EQ(open(QStringLiteral("SOFTWARE\\quenmar\\kq7r\\io"), other), RegSuccess);
    std::optional<Stored> stored = readValue(*m_store, other, QStringLiteral("ChkMtu"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bytes, QByteArray("0", 2));

    // Only ASCII letters fold: other letters must match exactly.
    const RegistryKey accented = create(QStringLiteral("Software\\\u00C9t\u00E9"));
    set(accented, QStringLiteral("\u00C4"), RegSz, QByteArray("x", 2));
    RegistryKey folded = 0;
    EXPECT_EQ(open(QStringLiteral("software\\\u00E9t\u00E9"), folded), RegNotFound);
    EXPECT_EQ(m_store->queryValue(accented, QStringLiteral("\u00E4"), {}).code, RegNotFound);
    EXPECT_EQ(m_store->queryValue(accented, QStringLiteral("\u00C4"), {}).code, RegSuccess);
}

TEST_F(SqliteRegistryStoreTest, CreatingAKeyCreatesEveryKeyAboveIt)
{
    create(QStringLiteral("A\\B\\C"));
    for (const char *path : {"", "a", "A\\b", "a\\B\\c\\"}) {
        RegistryKey key = 0;
        EXPECT_EQ(open(QString::fromLatin1(path), key), RegSuccess) << path;
        EXPECT_NE(key, 0u);
    }
}

TEST_F(SqliteRegistryStoreTest, OpeningAMissingKeyFailsWithNotFound)
{
    create(QStringLiteral("A\\B"));
    const struct {
        const char *path;
        RegistryRoot root;
    } missing[] = {
        {"Nope", RegistryRoot::LocalMachine},
        {"A\\B\\C", RegistryRoot::LocalMachine},
        {"A\\B C", RegistryRoot::LocalMachine},
        {"A\\B", RegistryRoot::CurrentUser}, // each root is its own tree
    };
    for (const auto &m : missing) {
        RegistryKey key = 77;
        EXPECT_EQ(open(QString::fromLatin1(m.path), key, KeyRead, m.root), RegNotFound) << m.path;
        EXPECT_EQ(key, 0u);
    }
}

TEST_F(SqliteRegistryStoreTest, MalformedPathsAndUnknownRootsAreRefused)
{
    for (const char *path : {"\\Leading", "A\\\\B", "\\"}) {
        RegistryKey key = 0;
        EXPECT_EQ(m_store->createKey(RegistryRoot::LocalMachine, QString::fromLatin1(path), key), RegBadPathname)
            << path;
        EXPECT_EQ(open(QString::fromLatin1(path), key), RegBadPathname) << path;
    }
    RegistryKey key = 0;
    EXPECT_EQ(m_store->createKey(RegistryRoot(0x12345678), QStringLiteral("A"), key), RegInvalidHandle);
    EXPECT_EQ(open(QStringLiteral(""), key, KeyRead, RegistryRoot(0x80000004)), RegInvalidHandle);
}

TEST_F(SqliteRegistryStoreTest, QueryReportsMoreDataWhenTheBufferIsTooSmall)
{
    const QByteArray value("0123456789", 10);
    const RegistryKey key = create(QStringLiteral("Software\\Sizes"));
    set(key, QStringLiteral("v"), RegBinary, value);

    const struct {
        std::size_t buffer;
        RegistryCode code;
    } cases[] = {{0, RegMoreData}, {9, RegMoreData}, {10, RegSuccess}, {1024, RegSuccess}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buffer);
        std::vector<char> buffer(c.buffer + 1, 'x');
        const RegistryQuery query = m_store->queryValue(key, QStringLiteral("v"), std::span<char>(buffer.data(), c.buffer));
        EXPECT_EQ(query.code, c.code);
        EXPECT_EQ(query.type, RegBinary);
        EXPECT_EQ(query.size, 10u); // copied, or needed
        const QByteArray written(buffer.data(), qsizetype(std::min<std::size_t>(c.buffer, 10)));
        if (c.code == RegSuccess)
            EXPECT_EQ(written, value);
        else
            EXPECT_EQ(written, QByteArray(written.size(), 'x')); // left untouched
    }

    EXPECT_EQ(m_store->queryValue(key, QStringLiteral("missing"), {}).code, RegNotFound);
}

TEST_F(SqliteRegistryStoreTest, DeletingRemovesOnlyThatValue)
{
    const RegistryKey key = create(QStringLiteral("Software\\Delete"));
    set(key, QStringLiteral("gone"), RegSz, QByteArray("a", 2));
    set(key, QStringLiteral("kept"), RegSz, QByteArray("b", 2));

    EXPECT_EQ(m_store->deleteValue(key, QStringLiteral("GONE")), RegSuccess);
    EXPECT_EQ(m_store->queryValue(key, QStringLiteral("gone"), {}).code, RegNotFound);
    EXPECT_EQ(m_store->deleteValue(key, QStringLiteral("gone")), RegNotFound);
    EXPECT_TRUE(readValue(*m_store, key, QStringLiteral("kept")));
    RegistryKey stillThere = 0;
    EXPECT_EQ(open(QStringLiteral("Software\\Delete"), stillThere), RegSuccess); // never the key
}

TEST_F(SqliteRegistryStoreTest, AccessMaskDecidesWhatAnOpenedKeyMayDo)
{
    const RegistryKey created = create(QStringLiteral("Software\\Access"));
    set(created, QStringLiteral("v"), RegSz, QByteArray("a", 2));

    RegistryKey readOnly = 0;
    ASSERT_EQ(open(QStringLiteral("Software\\Access"), readOnly, KeyRead), RegSuccess);
    EXPECT_EQ(m_store->setValue(readOnly, QStringLiteral("v"), RegSz, QByteArray("b", 2)), RegAccessDenied);
    EXPECT_EQ(m_store->deleteValue(readOnly, QStringLiteral("v")), RegAccessDenied);
    EXPECT_EQ(readValue(*m_store, readOnly, QStringLiteral("v"))->bytes, QByteArray("a", 2));

    RegistryKey writeOnly = 0;
    ASSERT_EQ(open(QStringLiteral("Software\\Access"), writeOnly, KeySetValue), RegSuccess);
    EXPECT_EQ(m_store->queryValue(writeOnly, QStringLiteral("v"), {}).code, RegAccessDenied);

    // The about box opens with this mask and reads; the tuner opens with all access and deletes.
    RegistryKey both = 0;
    ASSERT_EQ(open(QStringLiteral("Software\\Access"), both, 0x2003F), RegSuccess);
    EXPECT_TRUE(readValue(*m_store, both, QStringLiteral("v")));
    EXPECT_EQ(m_store->deleteValue(both, QStringLiteral("v")), RegSuccess);
}

TEST_F(SqliteRegistryStoreTest, ClosedHandlesAreRefusedAndClosingTwiceIsHarmless)
{
    const RegistryKey first = create(QStringLiteral("Software\\Handles"));
    const RegistryKey second = create(QStringLiteral("Software\\Handles"));
    EXPECT_NE(first, second);

    EXPECT_EQ(m_store->closeKey(first), RegSuccess);
    EXPECT_EQ(m_store->closeKey(first), RegInvalidHandle);
    EXPECT_EQ(m_store->setValue(first, QStringLiteral("v"), RegSz, QByteArray("a", 2)), RegInvalidHandle);
    EXPECT_EQ(m_store->queryValue(first, QStringLiteral("v"), {}).code, RegInvalidHandle);
    EXPECT_EQ(m_store->deleteValue(first, QStringLiteral("v")), RegInvalidHandle);
    EXPECT_EQ(m_store->closeKey(0), RegInvalidHandle);

    set(second, QStringLiteral("v"), RegSz, QByteArray("a", 2)); // the other handle is untouched
}

TEST_F(SqliteRegistryStoreTest, QuotesAndSqlInNamesAreStoredLiterally)
{
    const QString path = QStringLiteral("Software\\It's \"quoted\"; DROP TABLE keys;--\\100%_*");
    const QString name = QStringLiteral("x' OR '1'='1");
    const RegistryKey key = create(path);
    set(key, name, RegSz, QByteArray("literal", 8));
    set(key, QStringLiteral("other"), RegSz, QByteArray("other", 6));

    SqliteRegistryStore other(file());
    ASSERT_TRUE(other.status().ok());
    RegistryKey reopened = 0;
    ASSERT_EQ(other.openKey(RegistryRoot::LocalMachine, path, KeyRead, reopened), RegSuccess);
    const std::optional<Stored> stored = readValue(other, reopened, name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bytes, QByteArray("literal", 8));
    // Pattern characters match only themselves.
    EXPECT_EQ(other.queryValue(reopened, QStringLiteral("x%"), {}).code, RegNotFound);
    EXPECT_EQ(other.openKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\It_s%"), KeyRead, reopened),
              RegNotFound);
}

TEST_F(SqliteRegistryStoreTest, ExpandsEnvironmentReferencesOfTheProcess)
{
    const ScopedEnvironment root("SystemRoot", "/opt/system");
    const QByteArray source("%SYSTEMROOT%\\System32 %NotSetAnywhere%");
    const QByteArray expected("/opt/system\\System32 %NotSetAnywhere%");

    char small[8];
    EXPECT_EQ(m_store->expandEnvironmentStrings(source, small), std::uint32_t(expected.size() + 1));
    std::vector<char> exact(expected.size() + 1, 'x');
    ASSERT_EQ(m_store->expandEnvironmentStrings(source, exact), std::uint32_t(expected.size() + 1));
    EXPECT_STREQ(exact.data(), expected.constData());
}

TEST(SqliteRegistryStoreLocation, EnvironmentVariableElseUserDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("chosen/registry.db"));
    {
        const ScopedEnvironment variable("TELLURATE_REGISTRY", chosen.toLocal8Bit().constData());
        EXPECT_EQ(SqliteRegistryStore::defaultPath(), chosen);
        SqliteRegistryStore store;
        EXPECT_TRUE(store.status().ok());
        EXPECT_TRUE(QFile::exists(chosen)); // folder made on the way
    }
    {
        const ScopedEnvironment variable("TELLURATE_REGISTRY", nullptr);
        const ScopedEnvironment data("XDG_DATA_HOME", dir.path().toLocal8Bit().constData());
        EXPECT_EQ(SqliteRegistryStore::defaultPath(), dir.filePath(QStringLiteral("tellurate/registry.sqlite3")));
    }
}

TEST(SqliteRegistryStoreFailure, AnUnusableFileMakesEveryOperationFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SqliteRegistryStore store(dir.filePath(QStringLiteral("not-a-folder/registry.sqlite3")));
    ASSERT_FALSE(store.status().ok());
    EXPECT_EQ(store.status().error().code, RegIoFailed);
    RegistryKey key = 0;
    EXPECT_EQ(store.createKey(RegistryRoot::LocalMachine, QStringLiteral("A"), key), RegIoFailed);
    EXPECT_EQ(store.openKey(RegistryRoot::LocalMachine, QStringLiteral(""), KeyRead, key), RegIoFailed);
}

TEST(SqliteRegistryStoreProcesses, TwoWritersAtOnceLoseNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("registry.sqlite3"));
    const QString go = dir.filePath(QStringLiteral("go"));
    const QString writer = QStringLiteral(BIN_DIR "/registry_writer");
    constexpr int Count = 400;
    const QStringList prefixes{QStringLiteral("first"), QStringLiteral("second")};

    // Both start on a file that does not exist yet, so they also race to create it.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &prefix : prefixes) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(writer, {file, prefix, QString::number(Count), go});
        ASSERT_TRUE(process->waitForStarted()) << qPrintable(process->errorString());
        writers.push_back(std::move(process));
    }
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    for (auto &process : writers) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    SqliteRegistryStore store(file);
    ASSERT_TRUE(store.status().ok());
    RegistryKey key = 0;
    ASSERT_EQ(store.openKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Race\\Shared"), KeyRead, key),
              RegSuccess);
    for (const QString &prefix : prefixes) {
        for (int i = 0; i < Count; ++i) {
            const std::optional<Stored> stored = readValue(store, key, prefix + QString::number(i));
            const bool right = stored && stored->type == RegDword && stored->bytes.size() == 4 &&
                               qFromLittleEndian<quint32>(stored->bytes.constData()) == quint32(i);
            EXPECT_TRUE(right) << "missing or wrong: " << qPrintable(prefix) << i;
        }
    }
}

// A program opens the store and writes one value, again and again, while another writes without
// pause. Every open succeeds and every write gets its turn within the wait it is given (a
// second, where SQLite's own lock alone let it wait for as long as the other kept writing).
TEST(SqliteRegistryStoreProcesses, OpenAndWriteBesideAWriterThatNeverPauses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("registry.sqlite3"));
    const QString go = dir.filePath(QStringLiteral("go"));
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(BIN_DIR "/registry_writer"), {file, QStringLiteral("flood"), QStringLiteral("100000000"), go});
    ASSERT_TRUE(writer.waitForStarted()) << qPrintable(writer.errorString());
    // Until its first values are in.
    QDeadlineTimer started(10000);
    bool writing = false;
    while (!writing && !started.hasExpired()) {
        SqliteRegistryStore peek(file);
        RegistryKey key = 0;
        writing = peek.status().ok()
                  && peek.openKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Race\\Shared"), KeyRead, key) == RegSuccess
                  && readValue(peek, key, QStringLiteral("flood10")).has_value();
        QThread::msleep(10);
    }
    ASSERT_TRUE(writing) << "the writer never wrote";

    int openFailures = 0;
    int writeFailures = 0;
    for (int i = 0; i < 20; ++i) {
        SqliteRegistryStore store(file, std::chrono::milliseconds(1000));
        if (!store.status().ok()) {
            ++openFailures;
            ADD_FAILURE() << qPrintable(store.status().error().message);
            continue;
        }
        RegistryKey key = 0;
        RegistryCode code = store.createKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Race\\Other"), key);
        if (code == RegSuccess)
            code = store.setValue(key, QStringLiteral("n"), RegSz, QByteArray::number(i));
        if (code != RegSuccess)
            ++writeFailures;
        QThread::msleep(20);
    }
    const bool stillWriting = writer.state() == QProcess::Running;
    writer.kill();
    writer.waitForFinished();
    EXPECT_TRUE(stillWriting) << "the writer stopped early; the contention was not there throughout";
    EXPECT_EQ(openFailures, 0);
    EXPECT_EQ(writeFailures, 0);
}

} // namespace
