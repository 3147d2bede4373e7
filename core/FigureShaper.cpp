#include "core/FigureShaper.h"

#include <QTextLayout>

namespace core {

namespace {

const QString kFigureCharacters = QStringLiteral("0123456789.,");

int figureIndex(QChar c)
{
    return c == QLatin1Char('.') ? 10 : c == QLatin1Char(',') ? 11 : c.unicode() - '0';
}

// Characters a kept piece may hold: no line or tab stops, nothing written right to left, no
// embedding or isolate controls, which all make the layout depend on more than the piece.
bool plainCharacter(QChar c)
{
    if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
        return false;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
    case QChar::DirNSM:
        return false;
    default:
        return true;
    }
}

} // namespace

FigureShaper::Shaped FigureShaper::layOut(const QString &text) const
{
    // As the label lays a text out in full: one unwrapped line, left to right.
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    Shaped shaped;
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return shaped;
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!oneLine || runs.size() != 1)
        return shaped;
    const QGlyphRun &run = runs.front();
    shaped.font = run.rawFont();
    shaped.glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (positions.isEmpty() || positions.size() != shaped.glyphs.size())
        return shaped;
    shaped.baseline = positions.front().y();
    shaped.x.reserve(positions.size());
    for (const QPointF &p : positions) {
        if (p.y() != shaped.baseline)
            return shaped;
        shaped.x.append(p.x());
    }
    shaped.advance = line.horizontalAdvance();
    shaped.naturalWidth = line.naturalTextWidth();
    shaped.height = line.height();
    shaped.ok = run.flags() == QGlyphRun::GlyphRunFlags();
    return shaped;
}

bool FigureShaper::sameAsSideBySide(const Shaped &shaped, const QList<const Shaped *> &parts)
{
    if (!shaped.ok)
        return false;
    qsizetype k = 0;
    qreal offset = 0;
    for (const Shaped *part : parts) {
        if (!part->ok || part->font != shaped.font || part->baseline != shaped.baseline ||
            part->height != shaped.height || k + part->glyphs.size() > shaped.glyphs.size())
            return false;
        for (qsizetype j = 0; j < part->glyphs.size(); ++j, ++k) {
            if (shaped.glyphs[k] != part->glyphs[j] || shaped.x[k] != offset + part->x[j])
                return false;
        }
        offset += part->advance;
    }
    return k == shaped.glyphs.size() && offset == shaped.advance;
}

bool FigureShaper::figuresCompose()
{
    if (m_figuresChecked != 0)
        return m_figuresChecked > 0;
    m_figuresChecked = -1;
    m_figures.resize(kFigureCharacters.size());
    for (qsizetype i = 0; i < kFigureCharacters.size(); ++i) {
        m_figures[i] = layOut(QString(kFigureCharacters[i]));
        if (!m_figures[i].ok || m_figures[i].glyphs.size() != 1)
            return false;
    }
    // Every ordered pair of figure characters, side by side.
    QString pairs;
    QList<const Shaped *> parts;
    for (const QChar a : kFigureCharacters) {
        for (const QChar b : kFigureCharacters) {
            pairs += a;
            pairs += b;
            parts << &m_figures[figureIndex(a)] << &m_figures[figureIndex(b)];
        }
    }
    if (!sameAsSideBySide(layOut(pairs), parts))
        return false;
    m_figuresChecked = 1;
    return true;
}

std::shared_ptr<const FigureShaper::Shaped> FigureShaper::piece(const QString &text)
{
    if (const auto found = m_pieces.constFind(text); found != m_pieces.cend())
        return (*found)->ok ? *found : nullptr;
    if (m_pieces.size() >= 64) // texts whose words change too: keep the recent ones
        m_pieces.clear();
    Shaped shaped = layOut(text);
    if (shaped.ok) {
        // The piece before, between and after each figure character.
        QString joined = text;
        QList<const Shaped *> parts{&shaped};
        for (const QChar c : kFigureCharacters) {
            joined += c;
            joined += text;
            parts << &m_figures[figureIndex(c)] << &shaped;
        }
        shaped.ok = sameAsSideBySide(layOut(joined), parts);
    }
    auto kept = std::make_shared<const Shaped>(std::move(shaped));
    m_pieces.insert(text, kept);
    return kept->ok ? kept : nullptr;
}

std::optional<FigureShaper::Line> FigureShaper::shape(const QString &text)
{
    if (text.isEmpty() || !figuresCompose())
        return std::nullopt;
    QList<const Shaped *> parts;
    QList<std::shared_ptr<const Shaped>> held; // the pieces in parts
    qreal lastPieceStart = -1; // where the text's last part starts, when that is a piece
    qreal advance = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        if (isFigureCharacter(text[at])) {
            for (; end < text.size() && isFigureCharacter(text[end]); ++end) {
                parts << &m_figures[figureIndex(text[end])];
                advance += parts.back()->advance;
            }
            lastPieceStart = -1;
        } else {
            for (; end < text.size() && !isFigureCharacter(text[end]); ++end) {
                if (!plainCharacter(text[end]))
                    return std::nullopt;
            }
            auto kept = piece(text.mid(at, end - at));
            if (!kept)
                return std::nullopt;
            parts << kept.get();
            held << std::move(kept);
            lastPieceStart = advance;
            advance += parts.back()->advance;
        }
        at = end;
    }

    qsizetype count = 0;
    for (const Shaped *part : std::as_const(parts))
        count += part->glyphs.size();
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(count);
    positions.reserve(count);
    qreal offset = 0;
    for (const Shaped *part : std::as_const(parts)) {
        glyphs += part->glyphs;
        for (const qreal x : part->x)
            positions.append(QPointF(offset + x, part->baseline));
        offset += part->advance;
    }
    Line line;
    line.run.setRawFont(parts.front()->font);
    line.run.setGlyphIndexes(glyphs);
    line.run.setPositions(positions);
    line.advance = advance;
    line.naturalWidth = lastPieceStart < 0 ? advance : lastPieceStart + parts.back()->naturalWidth;
    line.height = parts.front()->height;
    return line;
}

} // namespace core
