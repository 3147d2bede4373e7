#include "platform/linux/store/SqliteRegistryStore.h"
#include "tests/support/ScopedEnvironment.h"
#include "tuner/clsRegistry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace platform;
using tuner::clsRegistry;
using tuner::RegistryValue;

namespace {

const QString kKey = QStringLiteral("Software\\Test\\Values");
constexpr RegistryRoot kRoot = RegistryRoot::LocalMachine;

class RegistryClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.status().ok());
    }
    // Stores raw bytes of a type, as another program might have written them.
    void storeRaw(const QString &name, std::uint32_t type, const QByteArray &bytes)
    {
        RegistryKey key = 0;
        ASSERT_EQ(store.createKey(kRoot, kKey, key), RegSuccess);
        ASSERT_EQ(store.setValue(key, name, type, bytes), RegSuccess);
        store.closeKey(key);
    }
    struct Raw {
        std::uint32_t type;
        QByteArray bytes;
    };
    std::optional<Raw> readRaw(const QString &name)
    {
        RegistryKey key = 0;
        if (store.openKey(kRoot, kKey, KeyRead, key) != RegSuccess)
            return std::nullopt;
        std::vector<char> buffer(4096);
        const RegistryQuery q = store.queryValue(key, name, buffer);
        store.closeKey(key);
        if (q.code != RegSuccess)
            return std::nullopt;
        return Raw{q.type, QByteArray(buffer.data(), q.size)};
    }

    QTemporaryDir dir;
    SqliteRegistryStore store{dir.filePath(QStringLiteral("registry.sqlite3"))};
    clsRegistry registry{store};
};

struct ReadCase {
    const char *what;
    std::uint32_t type;
    QByteArray stored;
    std::optional<RegistryValue> defaultValue;
    RegistryValue expected;
};

class ReadTest : public RegistryClassTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, ConvertsByStoredType)
{
    const ReadCase &c = GetParam();
    storeRaw(QStringLiteral("v"), c.type, c.stored);
    EXPECT_EQ(registry.GetRegistryValue(kRoot, kKey, QStringLiteral("v"), c.defaultValue), c.expected) << c.what;
}

const RegistryValue kDefault = RegistryValue::text(QStringLiteral("default"));

INSTANTIATE_TEST_SUITE_P(
    Values, ReadTest,
    ::testing::Values(
        ReadCase{"terminated text", RegSz, QByteArray("4288", 5), {}, RegistryValue::text("4288")},
        ReadCase{"unterminated text loses its last character", RegSz, "4288", {}, RegistryValue::text("428")},
        ReadCase{"no bytes at all", RegSz, QByteArray(), {}, RegistryValue::text(QString())},
        ReadCase{"UTF-8 text", RegSz, QByteArray("A\xc3\xb1o", 5), {}, RegistryValue::text(QStringLiteral("Año"))},
        ReadCase{"1500 bytes are over the limit", RegSz, QByteArray(1499, 'x') + '\0', kDefault, kDefault},
        ReadCase{"1500 bytes without a default", RegSz, QByteArray(1499, 'x') + '\0', {}, RegistryValue::missing()},
        ReadCase{"1024 bytes still fit", RegSz, QByteArray(1023, 'x') + '\0', {},
                 RegistryValue::text(QString(1023, QLatin1Char('x')))},
        ReadCase{"dword", RegDword, QByteArray("\x00\x01\x00\x00", 4), {}, RegistryValue::integer32(256)},
        ReadCase{"negative dword", RegDword, QByteArray("\xff\xff\xff\xff", 4), {}, RegistryValue::integer32(-1)},
        ReadCase{"big-endian dword", RegDwordBigEndian, QByteArray("\x00\x00\x01\x00", 4), {},
                 RegistryValue::integer32(256)},
        ReadCase{"multi-string keeps inner separators", RegMultiSz, QByteArray("a\0b\0\0", 5), {},
                 RegistryValue::text(QString::fromLatin1("a\0b", 3))},
        ReadCase{"multi-string shorter than its terminators", RegMultiSz, QByteArray("\0", 1), {},
                 RegistryValue::text(QString())},
        ReadCase{"binary", RegBinary, QByteArray("\x01\x02\x03", 3), {}, RegistryValue::bytes("\x01\x02\x03")},
        ReadCase{"an unknown type reads as bytes", 11, QByteArray("12345678", 8), {}, RegistryValue::bytes("12345678")}));

TEST_F(RegistryClassTest, MissingValueAndMissingKeyAreToldApart)
{
    storeRaw(QStringLiteral("other"), RegSz, QByteArray("x", 2));
    const RegistryValue noValue = registry.GetRegistryValue(kRoot, kKey, QStringLiteral("absent"));
    const RegistryValue noKey = registry.GetRegistryValue(kRoot, QStringLiteral("Software\\Nowhere"), QStringLiteral("v"));
    EXPECT_EQ(noValue.kind(), RegistryValue::Kind::Missing);
    EXPECT_EQ(noKey.kind(), RegistryValue::Kind::Empty);
    EXPECT_FALSE(noValue.toText()) << "the marker converts to nothing";
    EXPECT_FALSE(noValue.toNumber());
    EXPECT_EQ(noKey.toText(), QString());
    EXPECT_EQ(noKey.toNumber(), 0.0);
    EXPECT_EQ(registry.GetRegistryValue(kRoot, QStringLiteral("Software\\Nowhere"), QStringLiteral("v"), kDefault),
              kDefault);
}

TEST_F(RegistryClassTest, ExpandableTextExpandsEnvironmentReferences)
{
    const testing_support::ScopedEnvironment root("SystemRoot", "/srv/system");
    storeRaw(QStringLiteral("path"), RegExpandSz, QByteArray("%SystemRoot%\\drivers", 21));
    EXPECT_EQ(registry.GetRegistryValue(kRoot, kKey, QStringLiteral("path")),
              RegistryValue::text(QStringLiteral("/srv/system\\drivers")));
}

struct WriteCase {
    const char *what;
    RegistryValue value;
    std::int32_t flag;
    std::optional<std::uint32_t> type; // nothing: no value is stored
    QByteArray bytes;
};

class WriteTest : public RegistryClassTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, StoresTheKindsTypeAndBytes)
{
    const WriteCase &c = GetParam();
    EXPECT_TRUE(registry.SetRegistryValue(kRoot, kKey, QStringLiteral("w"), c.value, 3, c.flag)) << c.what;
    const auto raw = readRaw(QStringLiteral("w"));
    ASSERT_EQ(raw.has_value(), c.type.has_value()) << c.what;
    if (raw) {
        EXPECT_EQ(raw->type, *c.type) << c.what;
        EXPECT_EQ(raw->bytes, c.bytes) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WriteTest,
    ::testing::Values(
        WriteCase{"16-bit integer", RegistryValue::integer16(5), 0, RegDword, QByteArray("\x05\0\0\0", 4)},
        WriteCase{"32-bit integer", RegistryValue::integer32(-2), 0, RegDword, QByteArray("\xfe\xff\xff\xff", 4)},
        WriteCase{"byte", RegistryValue::byte(200), 0, RegDword, QByteArray("\xc8\0\0\0", 4)},
        WriteCase{"text with its terminator", RegistryValue::text("4288"), 0, RegSz, QByteArray("4288", 5)},
        WriteCase{"expandable text", RegistryValue::text("%HOME%"), 1, RegExpandSz, QByteArray("%HOME%", 7)},
        WriteCase{"multi-string ends in two NULs", RegistryValue::text("a"), 2, RegMultiSz, QByteArray("a\0\0", 3)},
        WriteCase{"other flags are plain text", RegistryValue::text("x"), 7, RegSz, QByteArray("x", 2)},
        WriteCase{"bytes", RegistryValue::bytes(QByteArray("\0\1", 2)), 0, RegBinary, QByteArray("\0\1", 2)},
        WriteCase{"floating point writes nothing", RegistryValue::other(1.5), 0, std::nullopt, {}},
        WriteCase{"empty writes nothing", RegistryValue(), 0, std::nullopt, {}}));

TEST_F(RegistryClassTest, WrittenValuesReadBackAsTheyWere)
{
    for (const auto &[flag, value] : {std::pair{0, RegistryValue::text(QStringLiteral("Año 4288"))},
                                      std::pair{2, RegistryValue::text(QString::fromLatin1("a\0b", 3))},
                                      std::pair{0, RegistryValue::integer32(1492)},
                                      std::pair{0, RegistryValue::bytes("\x01\x02")}}) {
        ASSERT_TRUE(registry.SetRegistryValue(kRoot, kKey, QStringLiteral("r"), value, 0, flag));
        EXPECT_EQ(registry.GetRegistryValue(kRoot, kKey, QStringLiteral("r")), value) << value.toText()->toStdString();
    }
}

TEST_F(RegistryClassTest, WritesCreateTheKeyAndFailOnAPathThatCannotBeOne)
{
    EXPECT_TRUE(registry.SetRegistryValue(kRoot, QStringLiteral("Software\\New\\Deep\\"), QStringLiteral("n"),
                                          RegistryValue::integer32(1)));
    EXPECT_EQ(registry.GetRegistryValue(kRoot, QStringLiteral("software\\NEW\\deep"), QStringLiteral("N")),
              RegistryValue::integer32(1)) << "key paths and names compare without case";
    EXPECT_FALSE(registry.SetRegistryValue(kRoot, QStringLiteral("\\Bad\\\\Path"), QStringLiteral("n"),
                                           RegistryValue::integer32(1)));
}

TEST_F(RegistryClassTest, DeleteRemovesOnlyAValue)
{
    storeRaw(QStringLiteral("gone"), RegSz, QByteArray("x", 2));
    EXPECT_TRUE(registry.DeleteRegistryValueOrKey(kRoot, kKey, QStringLiteral("gone")));
    EXPECT_EQ(registry.GetRegistryValue(kRoot, kKey, QStringLiteral("gone")).kind(), RegistryValue::Kind::Missing)
        << "the key stays";
    EXPECT_FALSE(registry.DeleteRegistryValueOrKey(kRoot, kKey, QStringLiteral("gone")));
    EXPECT_FALSE(registry.DeleteRegistryValueOrKey(kRoot, QStringLiteral("Software\\Nowhere"), QStringLiteral("gone")));
}

} // namespace
