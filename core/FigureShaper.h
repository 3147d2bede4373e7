#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include <memory>
#include <optional>

namespace core {

// Lays out one line of a figure's text from kept pieces, so that a text whose digits alone
// change costs no shaping: the glyph of each digit, decimal point and thousands separator, and
// each other run of the text (a caption, a unit) shaped once and kept.
//
// It vouches only for what it has checked against a full layout in its font: that digits side
// by side shape as their own glyphs, and that each kept run between digits shapes as it does
// alone. A font that kerns or substitutes across those joins, a glyph from a fallback font,
// right-to-left text or a line break gets nothing, and the caller lays the text out in full.
class FigureShaper {
public:
    // The line as QTextLayout lays it out unwrapped, left to right, at (0, 0).
    struct Line {
        QGlyphRun run;           // positions from the line's start; y is the baseline
        qreal advance = 0;       // QTextLine::horizontalAdvance
        qreal naturalWidth = 0;  // QTextLine::naturalTextWidth: without trailing blanks
        qreal height = 0;        // QTextLine::height
    };

    // `font` as resolved for the device the text is drawn on.
    explicit FigureShaper(const QFont &font) : m_font(font) {}

    std::optional<Line> shape(const QString &text);

    static bool isFigureCharacter(QChar c)
    {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
               c == QLatin1Char(',');
    }

private:
    // A text laid out in full; `ok` when it made one run of glyphs in one font.
    struct Shaped {
        bool ok = false;
        QRawFont font;
        QList<quint32> glyphs;
        QList<qreal> x;
        qreal baseline = 0;
        qreal advance = 0;
        qreal naturalWidth = 0;
        qreal height = 0;
    };
    Shaped layOut(const QString &text) const;
    bool figuresCompose();
    std::shared_ptr<const Shaped> piece(const QString &text);
    // Whether `shaped` is the concatenation of `parts`, glyph for glyph and position for position.
    static bool sameAsSideBySide(const Shaped &shaped, const QList<const Shaped *> &parts);

    QFont m_font;
    int m_figuresChecked = 0; // 0 not yet, 1 they compose, -1 they do not
    QList<Shaped> m_figures; // in the order of the figure characters
    // Ok only when checked next to every figure character; shared, as a line being composed
    // holds those it uses while more are added.
    QHash<QString, std::shared_ptr<const Shaped>> m_pieces;
};

} // namespace core
