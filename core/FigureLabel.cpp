#include "core/FigureLabel.h"

#include "core/FigureShaper.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace core {

FigureLabel::FigureLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

FigureLabel::~FigureLabel() = default;

void FigureLabel::setSelectable(bool on)
{
    m_selectable = on;
    m_dirty = true;
    // As a mouse-selectable QLabel: a click gives the focus (for Ctrl+C), the pointer is a text beam.
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    if (on) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
        setSelection(0, 0);
    }
}

void FigureLabel::ensureLaidOut()
{
    const int width = textRect().width();
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (!m_dirty && m_laidOutText == text() && m_laidOutWidth == width && m_laidOutAlign == align)
        return;
    const bool wasWhole = m_laidOutText.size() > 0 && std::min(m_anchor, m_cursor) == 0 &&
                          std::max(m_anchor, m_cursor) == m_laidOutText.size();
    m_laidOutText = text();
    m_laidOutWidth = width;
    m_laidOutAlign = align;
    m_dirty = false;
    m_layoutCurrent = false;
    if (!layOutFromPieces())
        layOutInFull();

    const int length = int(m_laidOutText.size());
    if (wasWhole)
        setSelection(0, length);
    else
        setSelection(std::min(m_anchor, length), std::min(m_cursor, length));
}

// Each line aligned on its own (trailing blanks hang outside), as QLabel aligns it: through
// drawText, or, when selectable, through a text document, which starts a line wider than the
// label at the left and centres in 1/64 pixel.
qreal FigureLabel::lineX(qreal advance) const
{
    qreal x = 0;
    if (m_laidOutAlign & Qt::AlignRight)
        x = m_laidOutWidth - advance;
    else if (m_laidOutAlign & Qt::AlignHCenter)
        x = m_selectable ? std::trunc((m_laidOutWidth - advance) * 64 / 2) / 64 : (m_laidOutWidth - advance) / 2;
    if (m_selectable && x < 0)
        x = 0;
    return x;
}

// A one-line text from the kept glyphs of its pieces, when they vouch for it: no shaping.
bool FigureLabel::layOutFromPieces()
{
    if (layoutDirection() != Qt::LeftToRight)
        return false;
    // A new font drops the shaper (changeEvent); so does another screen's resolution.
    if (!m_shaper || m_shaperDpi != logicalDpiY()) {
        m_shaper = std::make_unique<FigureShaper>(QFont(font(), this));
        m_shaperDpi = logicalDpiY();
    }
    const auto line = m_shaper->shape(m_laidOutText);
    if (!line)
        return false;
    m_width = line->naturalWidth;
    m_height = line->height;
    const qreal x = lineX(line->advance);
    QGlyphRun run = line->run;
    if (x != 0) {
        QList<QPointF> positions = run.positions();
        for (QPointF &p : positions)
            p.rx() += x;
        run.setPositions(positions);
    }
    m_runs = {run};
    return true;
}

void FigureLabel::ensureTextLayout()
{
    ensureLaidOut();
    if (!m_layoutCurrent)
        layOutInFull();
}

// The text through a full text layout, which mouse selection needs as well.
void FigureLabel::layOutInFull()
{
    m_layoutCurrent = true;

    // The lines as QPainter::drawText lays out an unwrapped text: each line at a whole pixel, the
    // font's leading between lines, the width without trailing blanks.
    QString shown = m_laidOutText;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout.clearLayout();
    m_layout.setText(shown);
    m_layout.setFont(QFont(font(), this));
    QTextOption option;
    option.setTextDirection(layoutDirection());
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(m_layout.font()).leading();
    m_width = 0;
    m_height = -leading;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(0x01000000);
        m_height = std::ceil(m_height + leading);
        line.setPosition(QPointF(0, m_height));
        m_height += line.height();
        m_width = std::max(m_width, line.naturalTextWidth());
    }
    m_layout.endLayout();
    m_height = std::max<qreal>(m_height, 0);
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        QTextLine line = m_layout.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        line.setPosition(QPointF(lineX(advance), line.position().y()));
    }
    m_runs = m_layout.glyphRuns();
}

// Where QLabel draws a text: its contents less the margin, and, with a frame and no indent of its
// own, half an 'x' in from the frame on the aligned sides.
QRect FigureLabel::textRect() const
{
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    int m = indent();
    if (m < 0 && frameWidth()) {
        if (m_halfX < 0)
            m_halfX = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
        m = m_halfX - margin();
    }
    if (m > 0) {
        if (align & Qt::AlignLeft)
            r.setLeft(r.left() + m);
        if (align & Qt::AlignRight)
            r.setRight(r.right() - m);
        if (align & Qt::AlignTop)
            r.setTop(r.top() + m);
        if (align & Qt::AlignBottom)
            r.setBottom(r.bottom() - m);
    }
    return r;
}

// The top-left point of the first line, aligned in the text rectangle as drawText aligns it.
QPointF FigureLabel::textOrigin()
{
    ensureLaidOut();
    const QRect r = textRect();
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal y = 0;
    if (align & Qt::AlignBottom)
        y = r.height() - m_height;
    else if (align & Qt::AlignVCenter)
        y = (r.height() - m_height) / 2;
    return QPointF(r.x(), r.y() + y);
}

void FigureLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // A new text repaints the contents alone: the frame around them is left as it is.
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    if (text().isEmpty())
        return;

    const QPointF origin = textOrigin();
    const QRect r = textRect();
    const QPalette::ColorGroup group = isEnabled() ? palette().currentColorGroup() : QPalette::Disabled;
    painter.setPen(palette().color(group, foregroundRole()));
    if (r.width() < m_width || r.height() < m_height)
        painter.setClipRect(r, Qt::IntersectClip);

    const int from = std::min(m_anchor, m_cursor);
    const int to = std::max(m_anchor, m_cursor);
    if (to > from) {
        QTextLayout::FormatRange selection;
        selection.start = from;
        selection.length = to - from;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        ensureTextLayout();
        m_layout.draw(&painter, origin, {selection});
    } else {
        for (const QGlyphRun &run : std::as_const(m_runs)) // the glyphs as the lines place them
            painter.drawGlyphRun(origin, run);
    }
}

void FigureLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        m_dirty = true;
        m_halfX = -1;
        m_shaper.reset();
    }
    QLabel::changeEvent(event);
}

int FigureLabel::cursorAt(QPoint position)
{
    const QPointF origin = textOrigin();
    ensureTextLayout();
    if (m_layout.lineCount() == 0)
        return 0;
    QTextLine line = m_layout.lineAt(m_layout.lineCount() - 1);
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        if (position.y() < origin.y() + m_layout.lineAt(i).rect().bottom()) {
            line = m_layout.lineAt(i);
            break;
        }
    }
    return line.xToCursor(position.x() - origin.x()); // the line's own offset counts in it
}

void FigureLabel::setSelection(int anchor, int cursor)
{
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    const bool hadSelection = m_anchor != m_cursor;
    m_anchor = anchor;
    m_cursor = cursor;
    if (hadSelection || anchor != cursor)
        update();
}

bool FigureLabel::hasSelectedText() const
{
    const_cast<FigureLabel *>(this)->ensureLaidOut(); // a new text may have cut the selection
    return m_selectable && m_anchor != m_cursor;
}

QString FigureLabel::selectedText() const
{
    if (!hasSelectedText())
        return {};
    const int from = std::min(m_anchor, m_cursor);
    return m_laidOutText.mid(from, std::abs(m_cursor - m_anchor));
}

void FigureLabel::selectAll()
{
    if (!m_selectable)
        return;
    ensureLaidOut();
    setSelection(0, int(m_laidOutText.size()));
}

void FigureLabel::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void FigureLabel::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    const int at = cursorAt(event->position().toPoint());
    m_dragging = true;
    if (event->modifiers() & Qt::ShiftModifier)
        setSelection(m_anchor, at);
    else
        setSelection(at, at);
    event->accept();
}

void FigureLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    setSelection(m_anchor, cursorAt(event->position().toPoint()));
    event->accept();
}

void FigureLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // X's primary selection, as any selectable text on this desktop offers it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    event->accept();
}

void FigureLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer: the digits and separators of one figure, or one word of text.
    const int at = cursorAt(event->position().toPoint());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_laidOutText);
    words.setPosition(at);
    int start = words.isAtBoundary() && at < m_laidOutText.size() ? at : int(words.toPreviousBoundary());
    words.setPosition(at);
    int end = int(words.toNextBoundary());
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(m_laidOutText.size());
    setSelection(start, end);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    event->accept();
}

void FigureLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else {
        QLabel::keyPressEvent(event);
    }
}

void FigureLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &FigureLabel::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelectedText());
    menu.addSeparator();
    QAction *all = menu.addAction(tr("Select All"), this, &FigureLabel::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!text().isEmpty());
    menu.exec(event->globalPos());
}

void FigureLabel::focusOutEvent(QFocusEvent *event)
{
    // A selection goes when the focus moves on, as in any other label, but not for the context
    // menu or a switch of windows.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        setSelection(m_cursor, m_cursor);
    QLabel::focusOutEvent(event);
}

} // namespace core
