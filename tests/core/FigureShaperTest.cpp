// The figure shaper puts a line together from kept glyphs instead of shaping it: whatever it gives
// must be what a full text layout gives, glyph for glyph, and where a font kerns across a join it
// must give nothing rather than a line that looks slightly off.
#include "core/FigureShaper.h"

#include <QApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

QFont fontOf(const char *family, int pointSize, bool bold = false, bool italic = false)
{
    QFont font(QString::fromLatin1(family), pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

struct FullLine {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    qreal advance = 0, naturalWidth = 0, height = 0;
};

FullLine layOutInFull(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    FullLine full{{}, {}, line.horizontalAdvance(), line.naturalTextWidth(), line.height()};
    for (const QGlyphRun &run : layout.glyphRuns()) {
        full.glyphs += run.glyphIndexes();
        full.positions += run.positions();
    }
    return full;
}

const QStringList kTexts{
    "0",
    "4,882,813 KB",
    "999,999,999,999 KB",
    "1.00 KBS ",
    "0 BS ",
    "Top download speed: 12,345.67 Kb/S",
    "Average upload speed: 0.00 Kb/S",
    "Received 4,882,813 KB",
    "eth0 ",
    "  12  ",
    "Tellurate",
    "T.1 V,2 W.3 Y,4 P.5 F,6 r.7", // letters that fonts often kern against a point or comma
    "1st 2nd 3rd 10°C ½ 3/4",
};

struct FontCase {
    const char *what;
    QFont font;
    bool digitsSideBySide; // whether the font sets digits without kerning them
};

class FigureShaperFonts : public ::testing::TestWithParam<FontCase> {};

TEST_P(FigureShaperFonts, GivesWhatAFullLayoutGivesOrNothing)
{
    const QFont &font = GetParam().font;
    core::FigureShaper shaper(font);
    int given = 0;
    // Twice: the second round comes from kept pieces.
    for (int round = 0; round < 2; ++round) {
        for (const QString &text : kTexts) {
            const auto line = shaper.shape(text);
            if (!line)
                continue;
            ++given;
            const FullLine want = layOutInFull(font, text);
            const std::string what = GetParam().what + std::string(": \"") + text.toStdString() + "\"";
            EXPECT_EQ(line->run.glyphIndexes(), want.glyphs) << what;
            EXPECT_EQ(line->run.positions(), want.positions) << what;
            EXPECT_EQ(line->run.rawFont().familyName(), QRawFont::fromFont(font).familyName()) << what;
            EXPECT_EQ(line->advance, want.advance) << what;
            EXPECT_EQ(line->naturalWidth, want.naturalWidth) << what;
            EXPECT_EQ(line->height, want.height) << what;
        }
    }
    // Where the font sets digits side by side, figures are put together: the fast path is taken.
    // Where it kerns them ("11" in the Liberation fonts), a figure is left to the full layout.
    const qreal one = layOutInFull(font, QStringLiteral("1")).advance;
    EXPECT_EQ(layOutInFull(font, QStringLiteral("11")).advance == 2 * one, GetParam().digitsSideBySide);
    EXPECT_EQ(given > 0, GetParam().digitsSideBySide) << GetParam().what;
    EXPECT_EQ(bool(shaper.shape(QStringLiteral("4,882,811 KB"))), GetParam().digitsSideBySide) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Installed, FigureShaperFonts,
    ::testing::Values(FontCase{"DejaVu Sans 9", fontOf("DejaVu Sans", 9), true},
                      FontCase{"DejaVu Sans bold 11", fontOf("DejaVu Sans", 11, true), true},
                      FontCase{"DejaVu Serif italic 12", fontOf("DejaVu Serif", 12, false, true), true},
                      FontCase{"DejaVu Sans Mono 10", fontOf("DejaVu Sans Mono", 10), true},
                      FontCase{"Liberation Sans 10", fontOf("Liberation Sans", 10), false},
                      FontCase{"Liberation Serif bold 13", fontOf("Liberation Serif", 13, true), false}),
    [](const auto &param) { return "Font" + std::to_string(param.index); });

TEST(FigureShaperTest, LeavesWhatItCannotVouchForToAFullLayout)
{
    core::FigureShaper shaper(fontOf("DejaVu Sans", 9));
    for (const QString &text : {QString(), QStringLiteral("12 KB\n34 KB"), QStringLiteral("a\t1"),
                                QStringLiteral("12 \u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u202E12 KB"),
                                QString(QStringLiteral("1,234 KB") + QChar::LineSeparator + QStringLiteral("5"))})
        EXPECT_FALSE(shaper.shape(text)) << text.toStdString();
    EXPECT_TRUE(shaper.shape(QStringLiteral("1,234 KB"))) << "and still serves a plain figure";
}

} // namespace
