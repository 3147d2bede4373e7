#include "platform/linux/desktop/EnvironmentExpansion.h"

#include <QMap>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

std::optional<QByteArray> chosenEnvironment(const QByteArray &name)
{
    static const QMap<QByteArray, QByteArray> values{
        {"A", "alpha"}, {"EMPTY", ""}, {"PCT", "%A%"}, {"SystemRoot", "/opt/system"}};
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<QByteArray>(*it);
}

QByteArray expand(QByteArrayView source)
{
    std::vector<char> output(256, 'x');
    const std::uint32_t needed = expandEnvironmentStrings(source, output, chosenEnvironment);
    EXPECT_GE(needed, 1u);
    EXPECT_EQ(output[needed - 1], '\0');
    return QByteArray(output.data(), needed - 1);
}

TEST(EnvironmentExpansion, ReplacesKnownNamesAndKeepsEverythingElse)
{
    const struct {
        QByteArray source;
        QByteArray expected;
    } cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"%SystemRoot%\\System32", "/opt/system\\System32"},
        {"x%A%y%EMPTY%z", "xalphayz"},
        {"%A%%A%", "alphaalpha"},
        {"%NOPE%", "%NOPE%"},
        {"%a%", "%a%"},                   // the lookup decides about case
        {"%NOPE%A%", "%NOPEalpha"},       // the unknown name's closing % opens the next one
        {"50%", "50%"},
        {"%%", "%%"},
        {"100%% done", "100%% done"},
        {"%PCT%", "%A%"},                 // values are not expanded again
        {QByteArray("ab\0%A%", 6), "ab"}, // the text ends at its first NUL
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(c.source), c.expected) << c.source.constData();
}

TEST(EnvironmentExpansion, TooSmallOutputGetsTheNeededSizeAndNothingWritten)
{
    const struct {
        std::size_t capacity;
        bool written;
    } cases[] = {{0, false}, {5, false}, {6, true}, {7, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<char> output(8, 'x');
        EXPECT_EQ(expandEnvironmentStrings("%A%", std::span<char>(output.data(), c.capacity), chosenEnvironment),
                  6u); // "alpha" and its NUL
        EXPECT_EQ(QByteArray(output.data(), 6), c.written ? QByteArray("alpha", 6) : QByteArray(6, 'x'));
    }
}

TEST(EnvironmentExpansion, ProcessLookupPrefersTheExactNameThenIgnoresAsciiCase)
{
    qputenv("TELLURATE_EXPAND_Mixed", "mixed");
    qputenv("TELLURATE_EXPAND_DUP", "upper");
    qputenv("tellurate_expand_dup", "lower");
    EXPECT_EQ(processEnvironmentValue("tellurate_expand_mixed"), QByteArray("mixed"));
    EXPECT_EQ(processEnvironmentValue("TELLURATE_EXPAND_DUP"), QByteArray("upper"));
    EXPECT_EQ(processEnvironmentValue("tellurate_expand_dup"), QByteArray("lower"));
    EXPECT_EQ(processEnvironmentValue("TELLURATE_EXPAND_NOT_SET"), std::nullopt);
    EXPECT_EQ(processEnvironmentValue("TELLURATE_EXPAND_Mixe"), std::nullopt); // no prefix match
    for (const char *name : {"TELLURATE_EXPAND_Mixed", "TELLURATE_EXPAND_DUP", "tellurate_expand_dup"})
        qunsetenv(name);
}

} // namespace
