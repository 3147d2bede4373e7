#include "core/NumberPicture.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double value;
    const char *picture;
    const char *expected;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.value << " in \"" << c.picture << '"'; }

class NumberPictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(NumberPictureTest, FormatsLikeThePicture)
{
    const Case &c = GetParam();
    EXPECT_EQ(core::formatNumber(c.value, QString::fromLatin1(c.picture), QLocale::c()).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, NumberPictureTest,
    ::testing::Values(
        // grouping and whole-number rounding
        Case{1234567.8, "###,###,###,###,##0 KB", "1,234,568 KB"},
        Case{0, "###,###,###,###,##0 KB", "0 KB"},
        Case{999.5, "###,###,###,###,##0 KB", "1,000 KB"},
        // two decimals, halves away from zero, decided on the decimal form
        Case{0.5, "###,###,###,###,#0.#0 Kb/S", "0.50 Kb/S"},
        Case{1.005, "0.#0 KBS ", "1.01 KBS "},
        Case{1.234, "0.#0 KBS ", "1.23 KBS "},
        Case{2.5, "0 BS ", "3 BS "},
        Case{-2.5, "0 BS ", "-3 BS "},
        Case{512, "0 BS ", "512 BS "},
        Case{9.999, "0.#0 KBS ", "10.00 KBS "},
        Case{1234.5, "###,###,###,###,#0.#0 Kb/S", "1,234.50 Kb/S"},
        // `#` only: zero shows as nothing; big numbers keep all their digits
        Case{0, "###,###,###,###", ""},
        Case{1234567890123.0, "###,###,###,###", "1,234,567,890,123"},
        Case{123456789012345678.0, "###,###", "123,456,789,012,345,680"},
        // `#` against `0` in the integer part
        Case{0.25, "#0.#0", "0.25"},
        Case{7, "000", "007"},
        Case{7, "##0", "7"},
        // no grouping without a comma
        Case{1234567, "0", "1234567"},
        // negative values; a value that rounds to zero loses its sign
        Case{-1234.567, "###,##0.#0", "-1,234.57"},
        Case{-0.001, "0.#0", "0.00"},
        // `#` after the last `0` after the point is optional
        Case{1.5, "0.0#", "1.5"},
        Case{1.25, "0.0#", "1.25"},
        // text before the first placeholder is kept too
        Case{42, "Top: 0 units  ", "Top: 42 units  "}));

TEST(NumberPictureLocale, UsesTheLocaleSeparators)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(core::formatNumber(1234567.891, "###,###,##0.#0 KB", german), QStringLiteral("1.234.567,89 KB"));
}

} // namespace
